/*
 * Gives a test its own D-Bus session. One class writes a bus configuration into a scratch folder,
 * forks dbus-daemon with it and reads the address the daemon prints; the other connects to such an
 * address, claims the notification name and records the Notify calls. The bus has to be up before
 * the service connects. The service works on a thread with its own GLib context: its constructor
 * waits until that thread reports success or a problem, and its destructor asks the loop to quit
 * and joins the thread.
 */
#include "tests/support/SessionBus.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gio/gio.h>

namespace prixolo::testing {
namespace {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

// Reads the first line the bus prints (its address), up to ten seconds.
std::string FirstLine(int fd) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The poll below waits at most 100 ms at a time, so the deadline is checked again even when
    // the bus prints nothing.
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0) continue;
        char buffer[512];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    const auto end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end);
}

}  // namespace

bool PrivateSessionBus::Available() { return ::access(kDaemon, X_OK) == 0; }

PrivateSessionBus::PrivateSessionBus(Notifications notifications) {
    char folder[] = "/tmp/prixolo-bus-XXXXXX";
    if (!::mkdtemp(folder)) throw std::runtime_error("no scratch folder for the bus");
    folder_ = folder;
    // The configuration names this folder as its only service directory, so the bus finds no other
    // services to start. With None it stays empty, and a call to the notification name fails
    // unless some client owns it.
    const std::string services = folder_ + "/services";
    std::filesystem::create_directory(services);
    if (notifications == Notifications::NeverStarts) {
        // sleep never claims the name and runs for 600 s, well past the 60000 ms start limit
        // below, so it does not cut the wait short by exiting.
        std::ofstream(services + "/org.freedesktop.Notifications.service")
            << "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/sleep 600\n";
    }
    // The start of a service may take a minute here, longer than any attempt.
    std::ofstream(folder_ + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n"
           "  <listen>unix:dir="
        << folder_ << "</listen>\n  <servicedir>" << services
        << "</servicedir>\n  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n"
           "  <limit name=\"service_start_timeout\">60000</limit>\n</busconfig>\n";

    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe for the bus");
    const std::string config = "--config-file=" + folder_ + "/bus.conf";
    pid_ = ::fork();
    // The child moves into a process group of its own and makes the pipe its standard output,
    // which is where --print-address=1 writes. If execl fails, _exit leaves without running the
    // exit handlers inherited from the test.
    if (pid_ == 0) {
        ::setpgid(0, 0);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(kDaemon, kDaemon, config.c_str(), "--nofork", "--print-address=1",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // Both sides set the group, since either may run first after the fork and End signals the
    // group by this id. The parent's write end is closed by now, so a child that dies gives
    // FirstLine an end of file instead of a ten-second wait.
    if (pid_ > 0) ::setpgid(pid_, pid_);
    address_ = pid_ > 0 ? FirstLine(out[0]) : std::string();
    ::close(out[0]);
    if (address_.empty()) {
        // A constructor that throws gets no destructor call, so the child and the folder have to
        // be cleaned up here.
        End();
        throw std::runtime_error("dbus-daemon did not start");
    }
}

PrivateSessionBus::~PrivateSessionBus() { End(); }

void PrivateSessionBus::End() {
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);  // the bus and the services it started
        ::waitpid(pid_, nullptr, 0);
        // Cleared, like the folder below, so that a second call does nothing and cannot signal a
        // process id that has since been reused.
        pid_ = -1;
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
}

class FakeNotificationService::Loop {
  public:
    Loop(const std::string& address, Manner manner)
        : manner_(manner), context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        std::promise<std::string> ready;
        std::future<std::string> started = ready.get_future();
        thread_ = std::thread([this, address, &ready] { Run(address, ready); });
        const std::string problem = started.get();
        if (!problem.empty()) {
            // After reporting a problem, Run still finishes on its own thread, so the join has to
            // come before the context it uses is released.
            thread_.join();
            g_main_loop_unref(loop_);
            g_main_context_unref(context_);
            throw std::runtime_error("fake notification service: " + problem);
        }
    }
    ~Loop() {
        // A direct g_main_loop_quit could come before Run has entered g_main_loop_run and be lost;
        // as a source on the context, the request stays pending until the loop runs it.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_, nullptr);
        g_source_attach(quit, context_);
        g_source_unref(quit);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    std::vector<Notification> Asked() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }

  private:
    void Run(const std::string& address, std::promise<std::string>& ready) {
        // GLib delivers calls to an object in the context that was the thread's default when the
        // object was registered, so this has to come before Start; otherwise Called would not run
        // in this loop.
        g_main_context_push_thread_default(context_);
        const std::string problem = Start(address);
        ready.set_value(problem);
        if (problem.empty()) g_main_loop_run(loop_);
        Finish();
        g_main_context_pop_thread_default(context_);
    }

    std::string Start(const std::string& address) {
        GError* error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!connection_) return Message(error);
        static constexpr const char* kInterfaceXml =
            "<node><interface name='org.freedesktop.Notifications'>"
            "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
            "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='s' direction='in'/><arg type='as' direction='in'/>"
            "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
            "<arg type='u' direction='out'/></method>"
            "</interface></node>";
        node_ = g_dbus_node_info_new_for_xml(kInterfaceXml, &error);
        if (!node_) return Message(error);
        static const GDBusInterfaceVTable kCalls = {&Loop::Called, nullptr, nullptr, {}};
        // Exported before the name is claimed, so that a client that sees the name owned also
        // finds the object.
        registration_ = g_dbus_connection_register_object(
            connection_, kNotificationsPath, node_->interfaces[0], &kCalls, this, nullptr, &error);
        if (registration_ == 0) return Message(error);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", kNotifications, 4U /* do not queue */),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (!reply) return Message(error);
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        // 1 means this connection now owns the name; as it asked not to queue, a name held by
        // another client gives a different answer and so an error.
        return answer == 1 ? std::string() : "the name is taken";
    }

    void Finish() {
        // Each held call gets an error so that its caller stops waiting, and the flush below sends
        // these replies out before the connection is released.
        for (GDBusMethodInvocation* held : held_) {
            g_dbus_method_invocation_return_dbus_error(held, "org.freedesktop.DBus.Error.Failed",
                                                       "the service went away");
        }
        held_.clear();
        if (connection_) {
            if (registration_ != 0) g_dbus_connection_unregister_object(connection_, registration_);
            g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        if (node_) g_dbus_node_info_unref(node_);
    }

    static std::string Message(GError* error) {
        std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return message;
    }

    static void Called(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                       gpointer data) {
        auto& self = *static_cast<Loop*>(data);
        if (std::string(method) != "Notify") {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.UnknownMethod", "not here");
            return;
        }
        const gchar* summary = nullptr;
        const gchar* body = nullptr;
        GVariantIter* actions = nullptr;
        // The & formats borrow strings from parameters, which Notification then copies, and the
        // null pointers skip the fields that are not recorded. The actions iterator is allocated
        // here and freed below.
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", nullptr, nullptr, nullptr, &summary, &body,
                      &actions, nullptr, nullptr);
        Notification asked{summary, body, {}};
        const gchar* action = nullptr;
        while (g_variant_iter_loop(actions, "&s", &action)) asked.actions.push_back(action);
        g_variant_iter_free(actions);
        {
            const std::lock_guard<std::mutex> lock(self.mutex_);
            self.asked_.push_back(asked);
        }
        switch (self.manner_) {
            case Manner::Shows:
                // The count serves as the notification's id: the first call gets 1, the second 2.
                // The size is read without the lock because only this thread changes the list.
                g_dbus_method_invocation_return_value(
                    invocation, g_variant_new("(u)", static_cast<guint32>(self.asked_.size())));
                break;
            case Manner::Refuses:
                g_dbus_method_invocation_return_dbus_error(
                    invocation, "org.freedesktop.DBus.Error.Failed", "refused by the test");
                break;
            case Manner::NeverAnswers:
                self.held_.push_back(invocation);  // answered only when the service goes
                break;
        }
    }

    const Manner manner_;
    GMainContext* const context_;
    GMainLoop* const loop_;
    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* node_ = nullptr;
    guint registration_ = 0;
    // Used only on the loop thread, by Called and Finish, so it needs no lock, unlike asked_,
    // which Asked reads from the test's thread.
    std::vector<GDBusMethodInvocation*> held_;
    mutable std::mutex mutex_;
    std::vector<Notification> asked_;
    std::thread thread_;
};

FakeNotificationService::FakeNotificationService(const std::string& busAddress, Manner manner)
    : loop_(std::make_unique<Loop>(busAddress, manner)) {}

FakeNotificationService::~FakeNotificationService() = default;

std::vector<FakeNotificationService::Notification> FakeNotificationService::Asked() const {
    return loop_->Asked();
}

}  // namespace prixolo::testing
