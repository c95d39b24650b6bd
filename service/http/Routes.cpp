#include "service/http/Routes.h"

#include <iostream>

#include "service/http/QueryTarget.h"

namespace prixolo::service {

namespace {

const std::string kRecordType = "application/json";
const std::string kTextType = "text/plain; charset=utf-8";
const std::string kMetricsType = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace

std::optional<Reply> Routes::QuickReply(std::string_view method, std::string_view target) {
    if (method != "GET") return std::nullopt;
    const QueryTarget query = ParseTarget(target);
    if (query.path != "/ext/productLinkSearch") return std::nullopt;
    std::optional<std::string> body = answers_.QuickAnswer(query.link, query.stamp);
    if (!body) return std::nullopt;
    return Reply{200, kRecordType, std::move(*body)};
}

Reply Routes::Handle(std::string_view method, std::string_view target,
                     const std::string& clientAddress) {
    if (method != "GET" && method != "HEAD") return Reply{405, kTextType, "method not allowed\n"};
    const QueryTarget query = ParseTarget(target);
    try {
        if (query.path == "/ext/productLinkSearch") {
            return Reply{200, kRecordType, answers_.Answer(query.link, query.stamp, clientAddress)};
        }
        if (query.path == "/health") {
            return store_.Healthy() ? Reply{200, kTextType, "ok\n"}
                                    : Reply{503, kTextType, "store unavailable\n"};
        }
        if (query.path == "/metrics") {
            return Reply{
                200, kMetricsType,
                metrics_.Render(store_.CountItems(),
                                store_.CountDue(scheduler_.Now(), scheduler_.AskedSince()))};
        }
    } catch (const std::exception& error) {
        std::cerr << "prixolo-service: " << query.path << ": " << error.what() << std::endl;
        return Reply{500, kTextType, "internal error\n"};
    }
    return Reply{404, kTextType, "not found\n"};
}

}  // namespace prixolo::service
