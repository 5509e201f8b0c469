// Locales for tests, built with localedef into a private folder that LOCPATH
// points at (the machine need not have them installed). The folder is
// removed when the process ends.
#pragma once

// Makes "<name>.UTF-8" (e.g. name "de_DE") available to setlocale and
// newlocale; returns that locale name, or nullptr when it cannot be built.
const char* GeneratedLocale(const char* name);
