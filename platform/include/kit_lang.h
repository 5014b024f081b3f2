// Choosing the language of the game's drawn texts, for program entries, tools and tests
// (never for game/, which only calls LocalizeText).
//
// The game's own Japanese texts are the message ids; a translation is a GNU gettext catalogue,
// <locale folder>/<language>/LC_MESSAGES/brakmoor.mo. Until a language is chosen, LocalizeText
// gives every text back unchanged.
#pragma once

#include <string>
#include <vector>

// The catalogue folder beside the program, found as its data files are: <program folder>/locale
// in a build folder, else <program folder>/../share/locale once installed. Empty if neither holds
// a catalogue of the game.
std::string KitLocaleFolder();

// Catalogue names to try, best first, for these values of LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG, read as GNU gettext reads them: the first set of LC_ALL, LC_MESSAGES, LANG is the
// locale; in the C locale nothing is translated and LANGUAGE is ignored; otherwise LANGUAGE (a
// colon-separated list), when set, comes before the locale. Each name is followed by its shorter
// forms (en_GB.UTF-8 -> en_GB -> en). The list ends at the first Japanese or C entry: from there
// on the game's own texts are the answer.
std::vector<std::string> KitLanguageCandidates(const char* language, const char* lcAll,
                                               const char* lcMessages, const char* lang);

// Catalogue names to try for one language a player names ("en_GB.UTF-8": en_GB.UTF-8, en_GB, en);
// empty for the game's own language (ja) and the C locale, which need no catalogue.
std::vector<std::string> KitLanguageNames(const char* language);

// Chooses the language: `language` empty or null follows the environment (above); otherwise it
// names one language ("en", "en_GB", "ja"). Returns the catalogue name in use, or "" for the game's
// own texts (Japanese, the C locale, or no catalogue for the language in `folder`).
std::string KitChooseLanguage(const char* language, const std::string& folder);

// Loads one catalogue file and uses it; false (and the game's own texts) if it cannot be read or
// is not a UTF-8 .mo file. A translation whose printf conversions differ from its message id's
// would read the wrong arguments: it is left out, its id drawn instead, and named in `error`.
bool KitUseCatalogue(const std::string& path, std::string* error = nullptr);

// Back to the game's own texts.
void KitUseOwnTexts();

// Catalogue names present in `folder`, sorted.
std::vector<std::string> KitInstalledLanguages(const std::string& folder);
