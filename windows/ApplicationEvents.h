#pragma once

#include <functional>

#include <QObject>

class QEvent;

namespace prixolo {

// An application-wide event hook: sees every event for every object of the program before its
// receiver does, from its creation until it is destroyed.
class ApplicationEvents : public QObject {
    Q_OBJECT

  public:
    // Returns true to drop the event.
    using Handler = std::function<bool(QObject* target, QEvent* event)>;

    explicit ApplicationEvents(Handler onMessage, QObject* parent = nullptr);
    ~ApplicationEvents() override;
    ApplicationEvents(const ApplicationEvents&) = delete;
    ApplicationEvents& operator=(const ApplicationEvents&) = delete;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override;

  private:
    Handler onMessage_;
};

}  // namespace prixolo
