#include "lookup/PlainHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <mutex>

#include "lookup/Limits.h"

namespace prixolo {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Longest single wait of the transfer loop, so the read time-out is checked often enough.
constexpr milliseconds kMaxPollWait{1000};
// With a cancel flag: a lookup cancelled as its window closes must not hold the program for long.
constexpr milliseconds kCancellablePollWait{50};

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct ShareDeleter {
    void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};

// Sets one option of the request. A libcurl that refuses it, being too old or built without the
// feature, fails the request rather than quietly sending it without the option (without the
// protocol restriction, say).
template <typename Value>
void SetOption(CURL* easy, CURLoption option, Value value) {
    const CURLcode result = curl_easy_setopt(easy, option, value);
    if (result == CURLE_OK) return;
    const curl_easyoption* known = curl_easy_option_by_id(option);
    throw HttpConnectionError(std::string("libcurl refused the option ") +
                              (known ? known->name : std::to_string(option)) + ": " +
                              curl_easy_strerror(result));
}

// The extra request headers as libcurl's list; empty gives no list.
std::unique_ptr<curl_slist, SlistDeleter> HeaderList(const std::vector<std::string>& lines) {
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const std::string& line : lines) {
        curl_slist* appended = curl_slist_append(headers.get(), line.c_str());
        if (!appended) throw HttpConnectionError("Cannot prepare the request headers");
        headers.release();
        headers.reset(appended);
    }
    return headers;
}

bool IsSuccess(long code) { return code >= 200 && code < 300; }

char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xFu]; }

}  // namespace

struct PlainHttpClient::Impl {
    // Declared before the easy handle so it outlives it: the handle refers to the cookie jar.
    std::unique_ptr<CURLSH, ShareDeleter> share;
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<CURL, EasyDeleter> easy;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // State of the request in progress.
    ByteSink* sink = nullptr;
    std::string statusLine;
    std::exception_ptr sinkFailure;
    bool sinkRefused = false;
    std::size_t maxBodyBytes = 0;  // 0: no limit
    std::size_t bodyBytes = 0;     // of the current response of a redirect chain
    bool bodyTooLarge = false;
    bool awaitingData = false;  // a request is on the wire and the read time-out runs
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled = false;
    Clock::time_point lastActivity;

    void StartRequest(ByteSink& target, std::size_t maxBody, const std::atomic<bool>* cancelFlag) {
        sink = &target;
        cancel = cancelFlag;
        cancelled = false;
        statusLine.clear();
        sinkFailure = nullptr;
        sinkRefused = false;
        maxBodyBytes = maxBody;
        bodyBytes = 0;
        bodyTooLarge = false;
        awaitingData = false;
        errorBuffer[0] = '\0';
    }

    void NoteActivity() { lastActivity = Clock::now(); }

    long ResponseCode() const {
        long code = 0;
        if (curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) return 0;
        return code;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t bytes = size * count;
        self->NoteActivity();
        // Every response of a redirect chain starts with its status line; the last one counts.
        std::string line(data, bytes);
        if (line.rfind("HTTP/", 0) == 0) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            self->statusLine = line;
            self->bodyBytes = 0;
        }
        return bytes;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t bytes = size * count;
        self->NoteActivity();
        // Every body counts against the limit, also those of error and redirect responses, which
        // are read and dropped: an endless one would hold the request as long as a success.
        if (self->maxBodyBytes > 0 && bytes > self->maxBodyBytes - self->bodyBytes) {
            self->bodyTooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        self->bodyBytes += bytes;
        // Bodies of error and redirect responses never reach the sink.
        if (!IsSuccess(self->ResponseCode())) return bytes;
        try {
            if (self->sink->Write(data, bytes)) return bytes;
            self->sinkRefused = true;
        } catch (...) {
            // Exceptions must not cross libcurl's C frames; rethrown once the transfer ends.
            self->sinkFailure = std::current_exception();
        }
        return CURL_WRITEFUNC_ERROR;
    }

    // A new socket is about to connect: the connect time-out applies, not the read time-out.
    static int OnSocket(void* user, curl_socket_t, curlsocktype) {
        static_cast<Impl*>(user)->awaitingData = false;
        return CURL_SOCKOPT_OK;
    }

    // Connected and about to send the request: from now on the read time-out runs.
    static int OnRequestReady(void* user, char*, char*, int, int) {
        auto* self = static_cast<Impl*>(user);
        self->awaitingData = true;
        self->NoteActivity();
        return CURL_PREREQFUNC_OK;
    }

    // libcurl asks this at least once a second while the transfer runs; non-zero aborts it.
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* self = static_cast<Impl*>(user);
        if (self->cancel && self->cancel->load()) {
            self->cancelled = true;
            return 1;
        }
        return 0;
    }

    bool ReadTimedOut(milliseconds readTimeout) const {
        return readTimeout > milliseconds::zero() && awaitingData &&
               Clock::now() - lastActivity >= readTimeout;
    }

    milliseconds PollBudget(milliseconds readTimeout) const {
        const milliseconds longest = cancel ? kCancellablePollWait : kMaxPollWait;
        if (readTimeout <= milliseconds::zero() || !awaitingData) return longest;
        const auto idle = std::chrono::duration_cast<milliseconds>(Clock::now() - lastActivity);
        return std::clamp(readTimeout - idle, milliseconds(1), longest);
    }

    // Runs the configured transfer. Returns curl's result; sets readTimedOut when the server
    // kept silent for longer than the read time-out.
    CURLcode Perform(milliseconds readTimeout, bool& readTimedOut) {
        readTimedOut = false;
        if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK)
            throw HttpConnectionError("Cannot start the HTTP request");
        struct Detach {
            Impl& impl;
            ~Detach() { curl_multi_remove_handle(impl.multi.get(), impl.easy.get()); }
        } detach{*this};

        for (;;) {
            int running = 0;
            const CURLMcode performed = curl_multi_perform(multi.get(), &running);
            if (performed != CURLM_OK) throw HttpConnectionError(curl_multi_strerror(performed));
            if (running == 0) break;
            // libcurl asks OnProgress only once a second while nothing arrives.
            if (cancel && cancel->load()) {
                cancelled = true;
                return CURLE_ABORTED_BY_CALLBACK;
            }
            if (ReadTimedOut(readTimeout)) {
                readTimedOut = true;
                return CURLE_OPERATION_TIMEDOUT;
            }
            const auto wait = static_cast<int>(PollBudget(readTimeout).count());
            const CURLMcode polled = curl_multi_poll(multi.get(), nullptr, 0, wait, nullptr);
            if (polled != CURLM_OK) throw HttpConnectionError(curl_multi_strerror(polled));
        }

        CURLcode result = CURLE_OK;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get())
                result = message->data.result;
        }
        return result;
    }

    // Every option is set on every request, so a change of the client's settings always takes
    // effect. headers must outlive the request.
    void ApplySettings(const PlainHttpClient& client, const std::string& wireUrl,
                       curl_slist* headers) {
        CURL* handle = easy.get();
        SetOption(handle, CURLOPT_URL, wireUrl.c_str());
        SetOption(handle, CURLOPT_PATH_AS_IS, 1L);
        SetOption(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        SetOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        SetOption(handle, CURLOPT_HTTPGET, 1L);
        SetOption(handle, CURLOPT_NOSIGNAL, 1L);
        SetOption(handle, CURLOPT_ERRORBUFFER, errorBuffer);
        SetOption(handle, CURLOPT_HTTP_VERSION,
                  client.ProtocolVersion == HttpProtocolVersion::Http10
                      ? static_cast<long>(CURL_HTTP_VERSION_1_0)
                      : static_cast<long>(CURL_HTTP_VERSION_1_1));
        SetOption(handle, CURLOPT_USERAGENT,
                  client.UserAgent.empty() ? nullptr : client.UserAgent.c_str());
        SetOption(handle, CURLOPT_FOLLOWLOCATION, client.HandleRedirects ? 1L : 0L);
        SetOption(handle, CURLOPT_MAXREDIRS, kMaxRedirectsFollowed);
        SetOption(handle, CURLOPT_CONNECTTIMEOUT_MS,
                  static_cast<long>(std::max(client.ConnectTimeout, milliseconds::zero()).count()));
        SetOption(handle, CURLOPT_TIMEOUT_MS,
                  static_cast<long>(std::max(client.TotalTimeout, milliseconds::zero()).count()));
        SetOption(handle, CURLOPT_HTTPHEADER, headers);

        // Detaching the shared jar leaves the handle with no cookie engine: nothing sent or
        // stored.
        SetOption(handle, CURLOPT_SHARE, static_cast<CURLSH*>(nullptr));
        if (client.AllowCookies) {
            SetOption(handle, CURLOPT_SHARE, share.get());
            SetOption(handle, CURLOPT_COOKIEFILE, "");
        }

        SetOption(handle, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        SetOption(handle, CURLOPT_HEADERDATA, this);
        SetOption(handle, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        SetOption(handle, CURLOPT_WRITEDATA, this);
        SetOption(handle, CURLOPT_SOCKOPTFUNCTION, &Impl::OnSocket);
        SetOption(handle, CURLOPT_SOCKOPTDATA, this);
        SetOption(handle, CURLOPT_PREREQFUNCTION, &Impl::OnRequestReady);
        SetOption(handle, CURLOPT_PREREQDATA, this);
        SetOption(handle, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
        SetOption(handle, CURLOPT_XFERINFODATA, this);
        SetOption(handle, CURLOPT_NOPROGRESS, 0L);
    }

    // Raises the failure that cut the transfer short on this side: the sink's, a cancel, the
    // read time-out or the body limit. They come before curl's own result, which only echoes
    // them.
    void ThrowIfCutShort(bool readTimedOut) const {
        if (sinkFailure) std::rethrow_exception(sinkFailure);
        if (cancelled) throw HttpConnectionError("Cancelled", HttpFailure::Cancelled);
        if (readTimedOut) throw HttpConnectionError("Read timed out", HttpFailure::ReadTimeout);
        if (sinkRefused) throw HttpConnectionError("The response body could not be stored");
        if (bodyTooLarge) {
            throw HttpConnectionError("The response body is larger than the limit of " +
                                          std::to_string(maxBodyBytes) + " bytes",
                                      HttpFailure::TooLarge);
        }
    }

    // curl's time-out is the connect time-out until the request is on the wire, the whole
    // request's after.
    HttpFailure FailureOf(CURLcode result) const {
        switch (result) {
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
                return HttpFailure::Resolve;
            case CURLE_COULDNT_CONNECT:
                return HttpFailure::Connect;
            case CURLE_OPERATION_TIMEDOUT:
                return awaitingData ? HttpFailure::TotalTimeout : HttpFailure::ConnectTimeout;
            default:
                return HttpFailure::Other;
        }
    }

    std::string TransportMessage(CURLcode result) const {
        if (errorBuffer[0] != '\0') return errorBuffer;
        return curl_easy_strerror(result);
    }
};

PlainHttpClient::PlainHttpClient() : impl_(std::make_unique<Impl>()) {
    InitCurlOnce();
    impl_->share.reset(curl_share_init());
    impl_->multi.reset(curl_multi_init());
    impl_->easy.reset(curl_easy_init());
    if (!impl_->share || !impl_->multi || !impl_->easy)
        throw std::runtime_error("Cannot create the HTTP client");
    if (curl_share_setopt(impl_->share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK)
        throw std::runtime_error("Cannot create the HTTP client's cookie jar");
}

PlainHttpClient::~PlainHttpClient() = default;

std::string PlainHttpClient::DefaultUserAgent() { return "Prixolo/" PRIXOLO_VERSION; }

std::string PlainHttpClient::WireUrl(std::string_view bytes) {
    std::string wire;
    wire.reserve(static_cast<std::size_t>(bytes.size()));
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '#') break;  // the fragment stays with the client
        if (byte <= 0x20 || byte >= 0x7F) {
            wire += '%';
            wire += HexDigit(byte >> 4);
            wire += HexDigit(byte);
        } else {
            wire += c;
        }
    }
    return wire;
}

int PlainHttpClient::Get(std::string_view url, ByteSink& sink) {
    Impl& impl = *impl_;
    const std::string wireUrl = WireUrl(url);
    impl.StartRequest(sink, MaxBodyBytes, CancelFlag);
    if (CancelFlag && CancelFlag->load())
        throw HttpConnectionError("Cancelled", HttpFailure::Cancelled);
    responseCode_ = 0;

    const std::unique_ptr<curl_slist, SlistDeleter> headers = HeaderList(ExtraHeaders);
    impl.ApplySettings(*this, wireUrl, headers.get());
    bool readTimedOut = false;
    const CURLcode result = impl.Perform(std::max(ReadTimeout, milliseconds::zero()), readTimedOut);
    impl.sink = nullptr;
    SetOption(impl.easy.get(), CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    impl.ThrowIfCutShort(readTimedOut);

    const long code = impl.ResponseCode();
    if (result == CURLE_TOO_MANY_REDIRECTS) {
        // The redirect limit ends the request quietly with the last redirect's code.
        responseCode_ = static_cast<int>(code);
        return responseCode_;
    }
    if (result != CURLE_OK)
        throw HttpConnectionError(impl.TransportMessage(result), impl.FailureOf(result));

    responseCode_ = static_cast<int>(code);
    if (!IsSuccess(code)) {
        // A 3xx that got here was not followed: redirects are off, or it named no target.
        const std::string line =
            impl.statusLine.empty() ? "HTTP " + std::to_string(code) : impl.statusLine;
        throw HttpProtocolError(line, responseCode_);
    }
    return responseCode_;
}

std::string PlainHttpClient::RedirectUrl() const {
    char* url = nullptr;
    curl_easy_getinfo(impl_->easy.get(), CURLINFO_REDIRECT_URL, &url);
    return url ? std::string(url) : std::string();
}

std::string PlainHttpClient::ContentType() const {
    char* type = nullptr;
    curl_easy_getinfo(impl_->easy.get(), CURLINFO_CONTENT_TYPE, &type);
    return type ? std::string(type) : std::string();
}

}  // namespace prixolo
