#include "service/http/HttpServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#ifdef _WIN32
#include <boost/asio/windows/object_handle.hpp>
#endif
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <csignal>
#include <future>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "service/core/StopRequest.h"
#endif
#include "service/http/ConnectionLimit.h"

namespace prixolo::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// A query line carries a shop link; anything far longer is no lookup's.
constexpr std::uint32_t kHeaderLimit = 64 * 1024;
constexpr std::uint64_t kBodyLimit = 64 * 1024;
// What one connection may hold unread. Chunk extensions and trailers count against no parser
// limit, so without this bound a client that never ends one grows the buffer without end.
constexpr std::size_t kReadBufferLimit = kHeaderLimit + kBodyLimit + 16 * 1024;
// An idle keep-alive connection, or one that sends too slowly, is closed after this.
constexpr std::chrono::seconds kIdleTimeout(30);
// After the last answer, what the client still sends is read and dropped for a while, so closing
// with unread bytes does not reset the connection before the client has read the answer.
constexpr std::chrono::seconds kDrainTimeout(2);
constexpr std::size_t kMostDrainedBytes = 1024 * 1024;
// Out of descriptors, accepting again at once only spins; connections closing meanwhile free
// some.
constexpr std::chrono::milliseconds kAcceptBackOff(100);

std::string_view Plain(beast::string_view text) { return {text.data(), text.size()}; }

// A header by its name (case-insensitive), empty when not sent.
std::string_view Header(const http::request<http::string_body>& request, std::string_view name) {
    const auto found = request.find(beast::string_view(name.data(), name.size()));
    return found == request.end() ? std::string_view() : Plain(found->value());
}

// Why a request could not be read: its status and message.
struct ReadRefusal {
    int status = 400;
    const char* message = "";
};

// The refusal of a request that could not be read, or nothing when the client just went away.
std::optional<ReadRefusal> RefusalOf(const beast::error_code& error) {
    if (error == http::error::header_limit) return ReadRefusal{431, "请求头太大"};
    if (error == http::error::body_limit || error == http::error::buffer_overflow) {
        return ReadRefusal{413, "请求太大"};
    }
    if (error.category() == http::make_error_code(http::error::bad_target).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message) {
        return ReadRefusal{400, "请求格式有误"};
    }
    return std::nullopt;
}

class Session : public std::enable_shared_from_this<Session>, public LimitedConnection {
  public:
    Session(tcp::socket socket, RequestHandler& routes, asio::thread_pool& answers)
        : stream_(std::move(socket)), routes_(routes), answers_(answers) {
        beast::error_code error;
        const tcp::endpoint remote = stream_.socket().remote_endpoint(error);
        if (!error) clientAddress_ = remote.address().to_string();
    }

    void Start() {
        asio::dispatch(stream_.get_executor(),
                       beast::bind_front_handler(&Session::Read, shared_from_this()));
    }

    std::optional<std::chrono::steady_clock::time_point> IdleSince() const override {
        const std::chrono::steady_clock::rep ticks = idleSince_;
        if (ticks == kBusy) return std::nullopt;
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
    }

    void Evict() override {
        asio::post(stream_.get_executor(), [self = shared_from_this()] {
            beast::error_code ignored;
            self->stream_.socket().close(ignored);
        });
    }

  private:
    static constexpr std::chrono::steady_clock::rep kBusy = -1;

    void Read() {
        idleSince_ = std::chrono::steady_clock::now().time_since_epoch().count();
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(kBodyLimit);
        stream_.expires_after(kIdleTimeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                beast::bind_front_handler(&Session::OnHeader, shared_from_this()));
    }

    // A client that sent "Expect: 100-continue" waits for the go-ahead before its body (curl for
    // a second, then sends it anyway); a body already refused by its length gets the refusal.
    void OnHeader(beast::error_code error, std::size_t) {
        if (error || parser_->is_done()) return OnRead(error, 0);
        const auto& header = parser_->get();
        const auto expect = header.find(http::field::expect);
        if (header.version() == 11 && expect != header.end() &&
            beast::iequals(expect->value(), "100-continue")) {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            return asio::async_write(
                stream_, asio::buffer(kContinue.data(), kContinue.size()),
                [self = shared_from_this()](beast::error_code written, std::size_t) {
                    if (written) return self->Close();
                    self->ReadBody();
                });
        }
        ReadBody();
    }

    void ReadBody() {
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&Session::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code error, std::size_t) {
        if (error) {
            if (const std::optional<ReadRefusal> refusal = RefusalOf(error)) {
                // The target is there once the request line was: a body too long is refused by
                // its length.
                return Send(routes_.Unreadable(Plain(parser_->get().target()), refusal->status,
                                               refusal->message),
                            false, 11);
            }
            return Close();
        }
        idleSince_ = kBusy;
        auto request = std::make_shared<http::request<http::string_body>>(parser_->release());
        const std::string method(request->method_string());
        const std::string target(request->target());
        const bool keepAlive = request->keep_alive();
        const unsigned version = request->version();
        if (std::optional<Reply> quick = routes_.QuickReply(method, target)) {
            return Send(std::move(*quick), keepAlive, version);
        }
        // Answers read the store, so they are worked out off the I/O threads. A first lookup's
        // reply comes later from the first-look waits, holding no thread meanwhile.
        asio::post(
            answers_, [self = shared_from_this(), request, method, target, keepAlive, version] {
                const auto header = [&request](http::field name) {
                    const auto found = request->find(name);
                    return found == request->end() ? std::string_view() : Plain(found->value());
                };
                const HttpRequest routed{method,
                                         target,
                                         request->body(),
                                         header(http::field::authorization),
                                         self->clientAddress_,
                                         header(http::field::host),
                                         header(http::field::origin),
                                         header(http::field::content_type),
                                         Header(*request, "Sec-Fetch-Site"),
                                         Header(*request, kHelperOriginHeader)};
                self->routes_.Handle(routed, [self, method, keepAlive, version](Reply reply) {
                    if (method == "HEAD") reply.body.clear();
                    asio::post(self->stream_.get_executor(),
                               [self, reply = std::move(reply), keepAlive, version]() mutable {
                                   self->Send(std::move(reply), keepAlive, version);
                               });
                });
            });
    }

    void Send(Reply reply, bool keepAlive, unsigned version) {
        auto response = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(reply.status), version);
        response->set(http::field::server, "prixolo-service");
        response->set(http::field::content_type, reply.contentType);
        for (const auto& [name, value] : reply.headers) response->set(name, value);
        response->keep_alive(keepAlive);
        response->body() = std::move(reply.body);
        response->prepare_payload();
        stream_.expires_after(kIdleTimeout);
        http::async_write(
            stream_, *response,
            [self = shared_from_this(), response](beast::error_code error, std::size_t) {
                if (error || response->need_eof()) return self->Close();
                self->Read();
            });
    }

    // Ends our side, then drops what the client still sends, within bounds; the socket closes
    // when the last handler lets go of the session.
    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kDrainTimeout);
        Drain();
    }

    void Drain() {
        if (drained_ >= kMostDrainedBytes) return;
        stream_.async_read_some(
            asio::buffer(drainBuffer_),
            [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                self->drained_ += bytes;
                if (!error) self->Drain();
            });
    }

    beast::tcp_stream stream_;
    RequestHandler& routes_;
    asio::thread_pool& answers_;
    beast::flat_buffer buffer_{kReadBufferLimit};
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string clientAddress_;
    // Idle from its acceptance: a connection whose first read has not started yet (it waits for
    // its I/O thread) has sent nothing either, and must be one the limit can make way from.
    std::atomic<std::chrono::steady_clock::rep> idleSince_{
        std::chrono::steady_clock::now().time_since_epoch().count()};
    std::array<char, 4096> drainBuffer_{};
    std::size_t drained_ = 0;
};

}  // namespace

ListenAddress ParseListenAddress(const std::string& text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) {
        throw std::invalid_argument("监听地址应为 主机:端口, 例如 127.0.0.1:18080: " + text);
    }
    const std::string port = text.substr(colon + 1);
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) > 65535) {
        throw std::invalid_argument("端口无效: " + port);
    }
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return ListenAddress{host, static_cast<unsigned short>(std::stoi(port))};
}

struct HttpServer::Impl {
    Impl(RequestHandler& routes, const ListenAddress& address, const FrontSettings& settings)
        : routes(routes),
          contexts(MakeContexts(settings.ioThreads)),
          acceptor(contexts.front()->get_executor()),
          acceptPause(acceptor.get_executor()),
          answers(static_cast<std::size_t>(settings.answerThreads)),
          limit(ConnectionCap(settings.mostConnections)) {
        for (const auto& context : contexts) keepRunning.emplace_back(context->get_executor());
        beast::error_code error;
        const asio::ip::address ip = asio::ip::make_address(address.host, error);
        if (error) throw std::invalid_argument("监听地址不是 IP 地址: " + address.host);
        const tcp::endpoint endpoint(ip, address.port);
        try {
            acceptor.open(endpoint.protocol());
#ifdef _WIN32
            // Windows' SO_REUSEADDR would let another program bind this port too and take
            // requests meant for us; exclusive use keeps the port ours, as one listener per port
            // is on Linux.
            acceptor.set_option(
                asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true));
#else
            acceptor.set_option(asio::socket_base::reuse_address(true));
#endif
            acceptor.bind(endpoint);
            acceptor.listen(asio::socket_base::max_listen_connections);
        } catch (const boost::system::system_error& refused) {
            throw ListenError(refused.code().message());
        }
    }

    // One event loop per I/O thread, each connection on one of them in turn: a connection's
    // handlers then never wait for or wake another thread, which on one loop shared by all the
    // threads cost a lookup more than its own work once the machine was otherwise idle.
    static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(int threads) {
        std::vector<std::unique_ptr<asio::io_context>> made;
        for (int i = 0; i < std::max(threads, 1); ++i)
            made.push_back(std::make_unique<asio::io_context>(1));
        return made;
    }

    // Called only from the accept chain, which runs on the first loop.
    asio::io_context::executor_type NextConnectionExecutor() {
        const std::size_t index = nextContext++ % contexts.size();
        return contexts[index]->get_executor();
    }

    void Accept() {
        acceptor.async_accept(
            NextConnectionExecutor(), [this](beast::error_code error, tcp::socket socket) {
                if (error == asio::error::operation_aborted) return;
                if (error == asio::error::no_descriptors || error.value() == ENFILE) {
                    acceptPause.expires_after(kAcceptBackOff);
                    acceptPause.async_wait([this](beast::error_code waited) {
                        if (waited != asio::error::operation_aborted) Accept();
                    });
                    return;
                }
                if (!error) Admit(std::move(socket));
                Accept();
            });
    }

    void Admit(tcp::socket socket) {
        auto session = std::make_shared<Session>(std::move(socket), routes, answers);
        if (limit.Admit(session)) session->Start();
    }

    RequestHandler& routes;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    // A loop with no connection yet would otherwise return from run() at once.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::size_t nextContext = 0;
    tcp::acceptor acceptor;
    asio::steady_timer acceptPause;
    asio::thread_pool answers;
    ConnectionLimit limit;
    std::vector<std::thread> threads;
};

HttpServer::HttpServer(RequestHandler& routes, const ListenAddress& address,
                       const FrontSettings& settings)
    : impl_(std::make_unique<Impl>(routes, address, settings)) {}

HttpServer::~HttpServer() { Stop(); }

unsigned short HttpServer::Port() const { return impl_->acceptor.local_endpoint().port(); }

void HttpServer::Start() {
    impl_->Accept();
    for (const auto& context : impl_->contexts) {
        impl_->threads.emplace_back([&loop = *context] { loop.run(); });
    }
}

#ifdef _WIN32
// Ctrl+C and Ctrl+Break from a console, or `stop` raising this process's stop event. There is no
// hang-up on Windows: a changed rules file takes a restart.
void HttpServer::RunUntilSignalled(const std::function<void()>& onReady,
                                   const std::function<void()>&) {
    asio::io_context signals;
    asio::signal_set set(signals, SIGINT, SIGBREAK);
    set.async_wait([&](beast::error_code error, int) {
        if (!error) signals.stop();
    });
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, StopEventName(GetCurrentProcessId()).c_str());
    if (!event) throw std::runtime_error("无法创建停止事件");
    asio::windows::object_handle stopEvent(signals, event);  // owns and closes it
    stopEvent.async_wait([&](beast::error_code error) {
        if (!error) signals.stop();
    });
    onReady();
    signals.run();
}
#else
void HttpServer::RunUntilSignalled(const std::function<void()>& onReady,
                                   const std::function<void()>& onHangUp) {
    asio::io_context signals;
    asio::signal_set set(signals, SIGINT, SIGTERM, SIGHUP);
    std::function<void(beast::error_code, int)> handle = [&](beast::error_code error, int signal) {
        if (error) return;
        if (signal == SIGHUP) {
            onHangUp();
            set.async_wait(handle);
        }
    };
    set.async_wait(handle);
    onReady();
    signals.run();
}
#endif

void HttpServer::Stop() {
    if (!impl_ || impl_->threads.empty()) return;
    for (const auto& context : impl_->contexts) context->stop();
    for (std::thread& thread : impl_->threads) thread.join();
    impl_->threads.clear();
    impl_->answers.join();
}

}  // namespace prixolo::service
