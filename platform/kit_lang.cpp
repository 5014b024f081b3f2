// Translations of the game's texts: GNU gettext catalogues (.mo), read here rather than through
// the C library. glibc's gettext translates only when setlocale() succeeds, which needs the
// player's locale to be generated on the machine; a player with LANG=en_GB.UTF-8 and only the C
// locales installed would get the Japanese texts. The language variables are therefore read as
// gettext reads them, and the catalogue is looked up without the C library's locale.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "kit.h"
#include "kit_internal.h"
#include "kit_lang.h"
#include "kit_system.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Domain = "brakmoor";

struct Catalogue {
    std::string bytes;  // the whole file; the map's views and results point into it
    std::unordered_map<std::string_view, const char*> texts;
};

std::unique_ptr<Catalogue> current;

bool IsSet(const char* value) {
    return value && *value;
}

// The conversions of a printf format, each as its length modifier and conversion character
// ("%d", "%02d" -> "d"; "%ld" -> "ld"; "*" for a width or precision taken from the arguments).
std::vector<std::string> Conversions(std::string_view format) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (++i >= format.size()) break;
        if (format[i] == '%') continue;
        std::string conversion;
        // Argument positions ("%1$d") are kept whole so that reordering shows as a difference.
        std::size_t digits = i;
        while (digits < format.size() && format[digits] >= '0' && format[digits] <= '9') ++digits;
        if (digits < format.size() && format[digits] == '$') {
            conversion.assign(format.substr(i, digits + 1 - i));
            i = digits + 1;
        }
        while (i < format.size() && std::strchr("-+ #0'", format[i])) ++i;
        for (int part = 0; part < 2 && i < format.size(); ++part) {
            if (part == 1) {
                if (format[i] != '.') break;
                ++i;
            }
            if (i < format.size() && format[i] == '*') {
                out.push_back("*");
                ++i;
            }
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        }
        while (i < format.size() && std::strchr("hlLqjzt", format[i])) conversion += format[i++];
        if (i < format.size()) conversion += format[i];
        out.push_back(conversion);
    }
    return out;
}

std::uint32_t Word(const std::string& bytes, std::size_t at, bool bigEndian) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return bigEndian ? std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                     : std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The header's charset: the game's texts are UTF-8 and are drawn byte for byte.
bool HeaderIsUtf8(std::string_view header) {
    std::string h = Lower(header);
    std::size_t at = h.find("charset=");
    if (at == std::string::npos) return false;
    std::string_view charset = std::string_view(h).substr(at + 8);
    charset = charset.substr(0, charset.find_first_of(" ;\n"));
    return charset == "utf-8" || charset == "utf8";
}

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Adds one language entry ("en_GB.UTF-8@euro") and its shorter forms to `out`. False when the
// entry means the game's own texts, which ends the search.
bool AddEntry(std::string_view entry, std::vector<std::string>* out) {
    if (entry.empty()) return true;
    std::size_t end = entry.find_first_of("_.@");
    std::string_view language = entry.substr(0, end);
    if (entry == "C" || entry == "POSIX" || language == "C" || language == "ja") return false;
    // A name is a folder name, never a path.
    if (entry.find('/') != std::string_view::npos || entry.find("..") != std::string_view::npos) return true;
    std::string_view rest = end == std::string_view::npos ? std::string_view() : entry.substr(end);
    std::string_view territory, codeset, modifier;
    std::size_t at = rest.find('@');
    if (at != std::string_view::npos) {
        modifier = rest.substr(at);
        rest = rest.substr(0, at);
    }
    at = rest.find('.');
    if (at != std::string_view::npos) {
        codeset = rest.substr(at);
        rest = rest.substr(0, at);
    }
    territory = rest;
    const std::string forms[] = {
        std::string(entry),
        std::string(language) + std::string(territory) + std::string(modifier),
        std::string(language) + std::string(territory) + std::string(codeset),
        std::string(language) + std::string(territory),
        std::string(language) + std::string(modifier),
        std::string(language),
    };
    for (const std::string& form : forms) {
        if (std::find(out->begin(), out->end(), form) == out->end()) out->push_back(form);
    }
    return true;
}

fs::path CataloguePath(const std::string& folder, const std::string& name) {
    return KitPath(folder) / name / "LC_MESSAGES" / (std::string(Domain) + ".mo");
}

}  // namespace

const char* LocalizeText(const char* text) {
    if (!current || !text) return text;
    auto it = current->texts.find(text);
    return it == current->texts.end() ? text : it->second;
}

bool KitUseCatalogue(const std::string& path, std::string* error) {
    KitUseOwnTexts();
    auto catalogue = std::make_unique<Catalogue>();
    std::ifstream in(KitPath(path), std::ios::binary);
    if (!in) return Fail(error, path + ": cannot be opened");
    catalogue->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::string& b = catalogue->bytes;
    if (b.size() < 20) return Fail(error, path + ": not a message catalogue");
    bool bigEndian;
    if (Word(b, 0, false) == 0x950412deu) {
        bigEndian = false;
    } else if (Word(b, 0, true) == 0x950412deu) {
        bigEndian = true;
    } else {
        return Fail(error, path + ": not a message catalogue");
    }
    if (Word(b, 4, bigEndian) >> 16 > 1) return Fail(error, path + ": unknown catalogue revision");
    const std::uint64_t count = Word(b, 8, bigEndian);
    const std::uint64_t ids = Word(b, 12, bigEndian);
    const std::uint64_t texts = Word(b, 16, bigEndian);
    if (ids + count * 8 > b.size() || texts + count * 8 > b.size()) {
        return Fail(error, path + ": catalogue tables run past the end of the file");
    }
    // Each string is stored with its terminating NUL, which lets results point into the file.
    auto text = [&](std::uint64_t table, std::uint64_t i, std::string_view* out) {
        std::uint64_t length = Word(b, table + 8 * i, bigEndian);
        std::uint64_t offset = Word(b, table + 8 * i + 4, bigEndian);
        if (offset + length >= b.size() || b[offset + length] != '\0') return false;
        *out = std::string_view(b.data() + offset, length);
        return true;
    };
    bool utf8 = false;
    std::string skipped;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string_view id, translation;
        if (!text(ids, i, &id) || !text(texts, i, &translation)) {
            return Fail(error, path + ": catalogue string " + std::to_string(i) + " runs past the end");
        }
        if (id.empty()) {
            utf8 = HeaderIsUtf8(translation);
            continue;
        }
        // Plural forms and contexts are not used by the game: the first form and no context.
        if (id.find('\x04') != std::string_view::npos || translation.empty()) continue;
        id = id.substr(0, id.find('\0'));
        translation = translation.substr(0, translation.find('\0'));
        if (Conversions(id) != Conversions(translation)) {
            skipped += (skipped.empty() ? "" : ", ") + std::string("\"") + std::string(id) + "\"";
            continue;
        }
        catalogue->texts.emplace(id, translation.data());
    }
    if (!utf8) return Fail(error, path + ": the catalogue is not in UTF-8");
    if (error) {
        *error = skipped.empty() ? std::string()
                                 : path + ": format arguments differ, left untranslated: " + skipped;
    }
    current = std::move(catalogue);
    return true;
}

void KitUseOwnTexts() {
    current.reset();
}

std::vector<std::string> KitLanguageCandidates(const char* language, const char* lcAll,
                                               const char* lcMessages, const char* lang) {
    const char* locale = IsSet(lcAll) ? lcAll : IsSet(lcMessages) ? lcMessages : IsSet(lang) ? lang : "C";
    std::vector<std::string> out;
    if (std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) return out;
    std::string_view list = IsSet(language) ? language : locale;
    while (true) {
        std::size_t colon = list.find(':');
        if (!AddEntry(list.substr(0, colon), &out) || colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return out;
}

std::vector<std::string> KitLanguageNames(const char* language) {
    std::vector<std::string> names;
    if (IsSet(language)) AddEntry(language, &names);
    return names;
}

std::string KitChooseLanguage(const char* language, const std::string& folder) {
    std::vector<std::string> names;
    if (IsSet(language)) {
        names = KitLanguageNames(language);
    } else {
        names = kit::DesktopLanguages();
    }
    KitUseOwnTexts();
    if (folder.empty()) return "";
    for (const std::string& name : names) {
        std::error_code ec;
        fs::path path = CataloguePath(folder, name);
        if (fs::is_regular_file(path, ec) && KitUseCatalogue(KitPathText(path))) return name;
    }
    return "";
}

std::vector<std::string> KitInstalledLanguages(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    if (folder.empty()) return out;
    for (fs::directory_iterator it(KitPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = KitPathText(it->path().filename());
        std::error_code fileEc;
        if (fs::is_regular_file(CataloguePath(folder, name), fileEc)) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string KitLocaleFolder() {
    const std::string program = KitProgramFolder();
    if (program.empty()) return "";
    const fs::path here = KitPath(program);
    const fs::path folders[] = {here / "locale", here.parent_path() / "share" / "locale"};
    for (const fs::path& folder : folders) {
        if (!KitInstalledLanguages(KitPathText(folder)).empty()) return KitPathText(folder);
    }
    return "";
}
