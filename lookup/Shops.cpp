#include "lookup/Shops.h"

#include "lookup/AsciiCase.h"
#include "lookup/ShopLinkPrefix.h"
#include "lookup/TextCutting.h"

namespace prixolo {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text operations the table's reading of a pasted link needs, on QString: the cut counts
// UTF-16 code units, as it always has.
struct QStringOps {
    const HostSettings& hosts;

    QString Utf8(std::string_view text) const { return FromUtf8(text); }
    QString Host(HostSetting which) const { return service::HostOf(hosts, which); }
    bool Contains(const QString& text, const QString& part) const { return text.contains(part); }
    QString SchemePrefix(const QString& link, const QString& hostAndPath) const {
        return prixolo::SchemePrefix(link, hostAndPath);
    }
    QString Between(const QString& source, const QString& start, const QString& end) const {
        return TextBetween(source, start, end);
    }
    QString Upper(const QString& text) const { return AsciiUpperCase(text); }
    long long Length(const QString& text) const { return text.size(); }
    QString QueryLink(const ShopEntry& row, const QString& id) const {
        return QueryLinkOf(row, hosts, id);
    }
};

}  // namespace

QString QueryLinkOf(const ShopEntry& row, const HostSettings& hosts, const QString& id,
                    const QString& shopCode) {
    QString link = FromUtf8(row.queryLink);
    link.replace(QStringLiteral("{host}"), service::HostOf(hosts, row.queryHost));
    link.replace(QStringLiteral("{shop_code}"), shopCode);
    link.replace(QStringLiteral("{id}"), id);
    return link;
}

UserLinkMatch MatchUserLink(const ShopEntry& row, const QString& link, const HostSettings& hosts) {
    return service::ReadUserLink(row, link, QStringOps{hosts});
}

}  // namespace prixolo
