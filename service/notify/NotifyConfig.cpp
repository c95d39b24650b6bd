#include "service/notify/NotifyConfig.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include <toml++/toml.h>

#include "service/core/SecretFile.h"
#include "service/core/Url.h"
#include "service/notify/CurlHandles.h"
#ifdef PRIXOLO_WITH_DESKTOP_CHANNEL
#include "service/notify/DesktopChannel.h"
#endif
#include "service/shops/Loopback.h"

namespace prixolo::service {
namespace {

// One channel's keys as written, from either form: a text or a list of texts each.
struct ChannelFields {
    std::string where;  // "notify channel 2" or "--notify value"
    std::map<std::string, std::vector<std::string>> values;
};

[[noreturn]] void Refuse(const ChannelFields& fields, const std::string& why) {
    throw NotifyConfigError(fields.where + ": " + why);
}

std::optional<std::string> Single(const ChannelFields& fields, const std::string& key) {
    const auto found = fields.values.find(key);
    if (found == fields.values.end()) return std::nullopt;
    if (found->second.size() != 1) Refuse(fields, "\"" + key + "\" takes one value");
    return found->second.front();
}

std::string Required(const ChannelFields& fields, const std::string& key) {
    const auto value = Single(fields, key);
    if (!value || value->empty()) Refuse(fields, "\"" + key + "\" is missing");
    return *value;
}

void OnlyKnownKeys(const ChannelFields& fields, const std::vector<std::string>& known) {
    for (const auto& [key, values] : fields.values) {
        if (key == "token" || key == "password" || key == "user") {
            Refuse(fields, "\"" + key +
                               "\" is not taken here: secrets come from a file (token_file, "
                               "credentials_file)");
        }
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            std::string list;
            for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
            Refuse(fields, "unknown key \"" + key + "\" (known: " + list + ")");
        }
    }
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

// The URL's scheme and host, when libcurl reads it as a URL with a host.
UrlParts PartsOf(const ChannelFields& fields, const std::string& url) {
    const std::optional<UrlAuthority> parsed = ParseUrlAuthority(url);
    if (!parsed) Refuse(fields, "\"url\" is not a URL: " + url);
    if (parsed->host.empty()) Refuse(fields, "\"url\" has no host: " + url);
    return {parsed->scheme, parsed->host};
}

std::string ReadWholeFile(const ChannelFields& fields, const std::string& key,
                          const std::string& path) {
    constexpr std::size_t kLargestSecretFile = 64 * 1024;
    try {
        return ReadSecretFile(path, kLargestSecretFile);
    } catch (const SecretFileError& error) {
        Refuse(fields, "cannot read the " + key + " \"" + path + "\": " + error.what());
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

bool IsMailAddress(const std::string& address) {
    const auto at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == address.size()) return false;
    if (address.find('@', at + 1) != std::string::npos) return false;
    return std::none_of(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || c == '<' || c == '>' || c == ',' || c == '"';
    });
}

bool Flag(const ChannelFields& fields, const std::string& key, bool otherwise) {
    const auto value = Single(fields, key);
    if (!value) return otherwise;
    if (*value == "true") return true;
    if (*value == "false") return false;
    Refuse(fields, "\"" + key + "\" must be true or false, not \"" + *value + "\"");
}

WebhookSettings WebhookFrom(const ChannelFields& fields) {
    OnlyKnownKeys(fields, {"type", "url", "format", "token_file"});
    WebhookSettings settings;
    settings.url = Required(fields, "url");
    const UrlParts url = PartsOf(fields, settings.url);
    if (url.scheme != "http" && url.scheme != "https") {
        Refuse(fields, "a webhook URL is http:// or https://, not " + url.scheme + "://");
    }
    const std::string format = Single(fields, "format").value_or("json");
    if (format == "json") {
        settings.format = WebhookFormat::Json;
    } else if (format == "ntfy") {
        settings.format = WebhookFormat::Ntfy;
    } else if (format == "gotify") {
        settings.format = WebhookFormat::Gotify;
    } else {
        Refuse(fields, "\"format\" is json, ntfy or gotify, not \"" + format + "\"");
    }
    if (const auto tokenFile = Single(fields, "token_file")) {
        const std::vector<std::string> lines =
            Lines(ReadWholeFile(fields, "token_file", *tokenFile));
        if (lines.size() != 1) {
            Refuse(fields, "the token_file \"" + *tokenFile + "\" must hold one line, the token");
        }
        settings.token = lines.front();
        settings.tokenFile = *tokenFile;
    }
    if (settings.format == WebhookFormat::Gotify && settings.token.empty()) {
        Refuse(fields, "a gotify webhook needs the application token in a token_file");
    }
    // As with mail: a secret in clear only ever stays on this machine.
    if (!settings.token.empty() && url.scheme == "http" && !IsLoopbackName(url.host)) {
        Refuse(fields,
               "a token goes over plain http:// only to a receiver on this machine; use https://");
    }
    return settings;
}

SmtpSettings SmtpFrom(const ChannelFields& fields) {
    OnlyKnownKeys(fields, {"type", "url", "from", "to", "credentials_file", "starttls"});
    SmtpSettings settings;
    settings.url = Required(fields, "url");
    const UrlParts url = PartsOf(fields, settings.url);
    if (url.scheme != "smtp" && url.scheme != "smtps") {
        Refuse(fields, "a mail URL is smtp:// or smtps://, not " + url.scheme + "://");
    }
    settings.from = Required(fields, "from");
    if (!IsMailAddress(settings.from)) Refuse(fields, "\"from\" is not a mail address");
    const auto to = fields.values.find("to");
    if (to == fields.values.end() || to->second.empty()) Refuse(fields, "\"to\" is missing");
    for (const std::string& address : to->second) {
        if (!IsMailAddress(address)) {
            Refuse(fields, "\"to\" holds \"" + address + "\", which is not a mail address");
        }
    }
    settings.to = to->second;
    settings.requireStartTls = Flag(fields, "starttls", true);
    // Mail and a password in clear only ever stay on this machine.
    if (url.scheme == "smtp" && !settings.requireStartTls && !IsLoopbackName(url.host)) {
        Refuse(fields, "starttls = false is only for a mail relay on this machine");
    }
    if (const auto credentialsFile = Single(fields, "credentials_file")) {
        const std::vector<std::string> lines =
            Lines(ReadWholeFile(fields, "credentials_file", *credentialsFile));
        if (lines.size() != 2) {
            Refuse(fields, "the credentials_file \"" + *credentialsFile +
                               "\" must hold two lines: the user name, then the password");
        }
        settings.user = lines[0];
        settings.password = lines[1];
    }
    return settings;
}

ChannelSettings ChannelFrom(const ChannelFields& fields) {
    const std::string type = Required(fields, "type");
    if (type == "desktop") {
#ifndef PRIXOLO_WITH_DESKTOP_CHANNEL
        Refuse(fields,
               "there is no desktop channel here: the program's tray shows the alerts; "
               "use webhook or smtp");
#endif
        OnlyKnownKeys(fields, {"type"});
        return DesktopSettings{};
    }
    if (type == "webhook") return WebhookFrom(fields);
    if (type == "smtp") return SmtpFrom(fields);
    Refuse(fields, "\"type\" is desktop, webhook or smtp, not \"" + type + "\"");
}

ChannelFields FieldsOfTable(const toml::table& table, const std::string& where) {
    ChannelFields fields{where, {}};
    for (const auto& [key, node] : table) {
        std::vector<std::string>& values = fields.values[std::string(key.str())];
        if (const auto text = node.value_exact<std::string>()) {
            values.push_back(*text);
        } else if (const auto flag = node.value_exact<bool>()) {
            values.push_back(*flag ? "true" : "false");
        } else if (const toml::array* list = node.as_array()) {
            for (const toml::node& element : *list) {
                const auto text = element.value_exact<std::string>();
                if (!text) Refuse(fields, "\"" + std::string(key.str()) + "\" lists only texts");
                values.push_back(*text);
            }
        } else {
            Refuse(fields, "\"" + std::string(key.str()) + "\" must be a text, a list or a flag");
        }
    }
    return fields;
}

}  // namespace

std::vector<ChannelSettings> NotifyChannelsFromToml(const std::string& tomlText,
                                                    const std::string& sourceName) {
    toml::table document;
    try {
        document = toml::parse(tomlText, sourceName);
    } catch (const toml::parse_error& error) {
        throw NotifyConfigError(sourceName + ":" + std::to_string(error.source().begin.line) +
                                ": " + std::string(error.description()));
    }
    const toml::node* section = document.get("notify");
    if (!section) return {};
    const toml::table* notify = section->as_table();
    if (!notify) throw NotifyConfigError(sourceName + ": [notify] must be a table");
    for (const auto& [key, node] : *notify) {
        if (key.str() != "channel") {
            throw NotifyConfigError(sourceName + ": unknown key \"" + std::string(key.str()) +
                                    "\" in [notify] (channels are [[notify.channel]] tables)");
        }
    }
    std::vector<ChannelSettings> channels;
    const toml::node* list = notify->get("channel");
    if (!list) return channels;
    const toml::array* tables = list->as_array();
    if (!tables)
        throw NotifyConfigError(sourceName + ": notify.channel must be [[notify.channel]]");
    int number = 0;
    for (const toml::node& node : *tables) {
        const std::string where = sourceName + ": notify channel " + std::to_string(++number);
        const toml::table* table = node.as_table();
        if (!table) throw NotifyConfigError(where + " must be a table");
        channels.push_back(ChannelFrom(FieldsOfTable(*table, where)));
    }
    return channels;
}

ChannelSettings NotifyChannelFromFlag(std::string_view value) {
    ChannelFields fields{"--notify \"" + std::string(value) + "\"", {}};
    std::istringstream words{std::string(value)};
    std::string word;
    if (!(words >> word)) Refuse(fields, "empty: give a type (desktop, webhook or smtp)");
    fields.values["type"] = {word};
    while (words >> word) {
        const auto equals = word.find('=');
        if (equals == std::string::npos || equals == 0) {
            Refuse(fields, "\"" + word + "\" is not key=value");
        }
        const std::string key = word.substr(0, equals);
        if (fields.values.count(key)) Refuse(fields, "\"" + key + "\" is given twice");
        std::vector<std::string>& values = fields.values[key];
        const std::string text = word.substr(equals + 1);
        std::istringstream parts(text);
        for (std::string part; std::getline(parts, part, ',');) values.push_back(part);
        if (text.empty()) values.push_back(text);  // "url=": missing, said as such below
        if (key != "to" && values.size() != 1) {
            Refuse(fields, "\"" + key +
                               "\" takes one value (a value with a comma or a space "
                               "belongs in the config file)");
        }
    }
    return ChannelFrom(fields);
}

std::unique_ptr<NotifyChannel> MakeNotifyChannel(const ChannelSettings& settings,
                                                 const Clock& clock) {
    if (const auto* webhook = std::get_if<WebhookSettings>(&settings)) {
        return std::make_unique<WebhookChannel>(*webhook);
    }
    if (const auto* smtp = std::get_if<SmtpSettings>(&settings)) {
        return std::make_unique<SmtpChannel>(*smtp, clock);
    }
#ifdef PRIXOLO_WITH_DESKTOP_CHANNEL
    return std::make_unique<DesktopChannel>();
#else
    // The program's tray shows the alerts here; the desktop channel's settings are refused when
    // read (see ChannelFrom), so none reaches this.
    return nullptr;
#endif
}

}  // namespace prixolo::service
