#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace prixolo {

// Where a response body goes.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // Returns false when the bytes could not be taken; the request is then aborted.
    virtual bool Write(const char* data, std::size_t size) = 0;
};

// The server answered with a status outside 2xx (or an unusable redirect). The message is the
// status line exactly as the server sent it, e.g. "HTTP/1.1 404 Not Found".
class HttpProtocolError : public std::runtime_error {
  public:
    HttpProtocolError(const std::string& statusLine, int code)
        : std::runtime_error(statusLine), code_(code) {}
    int Code() const { return code_; }

  private:
    int code_;
};

// What failed below HTTP, so a caller can say it in its own words.
enum class HttpFailure {
    Other,           // reset, malformed response, a refused option, ...
    Resolve,         // the host name did not resolve
    Connect,         // nothing accepted the connection
    ConnectTimeout,  // no connection within ConnectTimeout
    ReadTimeout,     // the server kept silent for ReadTimeout
    TotalTimeout,    // the request ran past TotalTimeout
    TooLarge,        // a body over MaxBodyBytes
    Cancelled,       // CancelFlag was set
};

// The request failed below HTTP: refused, unresolvable, timed out, reset, malformed response, or
// libcurl refused one of the request's options. The message is libcurl's or the client's English.
class HttpConnectionError : public std::runtime_error {
  public:
    explicit HttpConnectionError(const std::string& message,
                                 HttpFailure failure = HttpFailure::Other)
        : std::runtime_error(message), failure_(failure) {}
    HttpFailure Failure() const { return failure_; }

  private:
    HttpFailure failure_;
};

// Flags of PlainHttpClient::Options. Not a bug that nothing acts on them: they only change
// requests that send a body, and this client sends GETs. The price service's client has always
// been set up with them (see FetchUrlText), so the client keeps the set exactly as given.
enum HttpOptionFlag : unsigned {
    kHttpInProcessAuth = 1u << 0,
    kHttpKeepOriginalProtocol = 1u << 1,
    kHttpForceEncodeParams = 1u << 2,
    kHttpNoParseMetaHttpEquiv = 1u << 3,
    kHttpWaitForUnexpectedData = 1u << 4,
};

enum class HttpProtocolVersion { Http10, Http11 };

// An HTTP/1.x client over one libcurl easy handle, kept for the client's lifetime, so cookies
// received are sent back on later requests of the same client. URLs are UTF-8; no Qt, so the
// price service fetches shop pages with it too. The program's HttpClient adds QString URLs.
class PlainHttpClient {
  public:
    PlainHttpClient();
    ~PlainHttpClient();
    PlainHttpClient(const PlainHttpClient&) = delete;
    PlainHttpClient& operator=(const PlainHttpClient&) = delete;

    // Settings, read at every request. A time-out of zero means none. The read time-out is the
    // longest wait for more data, not for the whole body.
    unsigned Options = kHttpForceEncodeParams;  // HttpOptionFlag bits
    HttpProtocolVersion ProtocolVersion = HttpProtocolVersion::Http11;
    bool AllowCookies = true;
    bool HandleRedirects = false;
    std::chrono::milliseconds ConnectTimeout{0};
    std::chrono::milliseconds ReadTimeout{0};
    // The longest the whole request may take, from connecting to the last body byte, redirects
    // included, whatever the server sends meanwhile; zero means none. Past it the request fails
    // with HttpConnectionError.
    std::chrono::milliseconds TotalTimeout{0};
    // The most body bytes one response may carry; 0 means no limit. A longer body aborts the
    // request with HttpConnectionError.
    std::size_t MaxBodyBytes = 0;
    std::string UserAgent = DefaultUserAgent();
    // Sent as given with every request, e.g. "Cookie: a=b".
    std::vector<std::string> ExtraHeaders;
    // When set, another thread may set the flag to end the request in flight (and refuse any
    // later one) with HttpConnectionError, within about a second; null means never.
    const std::atomic<bool>* CancelFlag = nullptr;

    // "Prixolo/" and the program's version.
    static std::string DefaultUserAgent();

    // GETs url into sink and returns the response code. A status outside 2xx raises
    // HttpProtocolError and writes nothing into sink; transport failures and a body over
    // MaxBodyBytes raise HttpConnectionError. When redirects are followed, at most
    // kMaxRedirectsFollowed + 1 redirect responses in a row are met: all but the last are
    // followed, and the last ends the request without error, returning its code.
    int Get(std::string_view url, ByteSink& sink);

    int ResponseCode() const { return responseCode_; }
    // Of the last response: where a redirect that was not followed points (empty when none),
    // and the Content-Type header (empty when none).
    std::string RedirectUrl() const;
    std::string ContentType() const;

    // The URL as it goes on the wire: characters that cannot stand in a request line (space,
    // controls, non-ASCII) percent-encoded, the fragment dropped.
    static std::string WireUrl(std::string_view url);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int responseCode_ = 0;
};

}  // namespace prixolo
