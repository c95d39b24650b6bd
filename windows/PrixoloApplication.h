#pragma once

#include <QApplication>
#include <QString>

namespace prixolo {

// The program's application object: carries the built-in resources, the program icon and the
// default error handling for exceptions that escape an event handler.
class PrixoloApplication : public QApplication {
    Q_OBJECT

  public:
    PrixoloApplication(int& argc, char** argv);

    // Delivers the event; an exception that escapes its handler is shown in the error box and
    // the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;

    // The title of the program's message boxes, taken from the executable's file name.
    static QString Title();
    // The executable's file name up to its first ".", all but its first character in lower
    // case: "/usr/bin/prixolo" gives "prixolo", "/opt/PRIXOLO.bin" gives "Prixolo".
    static QString TitleFromExecutable(const QString& executablePath);
};

}  // namespace prixolo
