// Small files shaped like the ones people open in a text editor, where the
// lines are long: source code with a long line, minified JavaScript and
// compact JSON on one line, JSON as a program writes it with spaces, CSV
// with an encoded field, a log of long lines, prose in paragraphs, a list
// of long URLs; and single long lines of words or of encoded bytes with no
// place to wrap. Made the same way every time (no randomness from
// outside), so that the styled-field tests and benchmarks open the same
// files.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tests/support/WordText.h"

namespace everyday {

// A small generator of the same numbers every run.
struct Sequence {
    uint32_t state;
    explicit Sequence(uint32_t seed) : state(seed) {}
    uint32_t Next(uint32_t below)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    }
};

inline const char* Word(Sequence& s)
{
    static const char* const kWords[] = {"request", "value",  "index", "buffer", "count", "offset",  "length",
                                         "result",  "status", "error", "item",   "name",  "account", "window",
                                         "record",  "file",   "time",  "user",   "data",  "page"};
    return kWords[s.Next(20)];
}

// Base64 text of `length` characters: a run with no place to wrap.
inline std::string Base64Run(size_t length, uint32_t seed = 7)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Sequence s(seed);
    std::string text(length, 'A');
    for (char& c : text) c = kDigits[s.Next(64)];
    return text;
}

// Words and spaces, `length` bytes, no line end.
inline std::string WordLine(size_t length)
{
    size_t next = 0;
    return WordRun(length, next);
}

// C source of about 300 short lines and one of `longLine` bytes (a table
// written on one line).
inline std::string CSource(size_t longLine)
{
    Sequence s(11);
    std::string text = "#include <stdio.h>\n#include <string.h>\n\n";
    std::string table = "static const int kTable[] = {";
    while (table.size() < longLine) table += std::to_string(s.Next(100000)) + ", ";
    table.resize(longLine - 3);
    table += "0};";
    for (int function = 0; function < 30; ++function) {
        if (function == 15) text += table + "\n\n";
        text += "static int " + std::string(Word(s)) + "_" + std::to_string(function) + "(const char* " + Word(s) +
                ", size_t " + Word(s) + ")\n{\n";
        for (int line = 0; line < 6; ++line)
            text += std::string("    if (") + Word(s) + " > " + std::to_string(s.Next(1000)) + ") " + Word(s) +
                    " += " + Word(s) + "[" + std::to_string(line) + "];\n";
        text += "    return 0;\n}\n\n";
    }
    return text;
}

// Minified JavaScript: `length` bytes on one line, spaces only after the
// keywords that need one.
inline std::string MinifiedJavaScript(size_t length)
{
    Sequence s(13);
    std::string text;
    while (text.size() < length) {
        const std::string a = Word(s), b = Word(s), n = std::to_string(s.Next(100));
        switch (s.Next(4)) {
        case 0: text += "function " + a + n + "(e,t){return e." + b + ">t?e.slice(0,t):e." + b + "}"; break;
        case 1: text += "var " + a + "={" + b + ":" + n + ",items:[1,2,3]," + a + ":\"" + b + "\"};"; break;
        case 2: text += "if(typeof " + a + "===\"undefined\"){" + a + "=new Map}else{" + a + ".set(" + n + ",!0)}"; break;
        default: text += a + "." + b + "=function(){return this." + a + "&&this." + a + "[" + n + "]||null};";
        }
    }
    text.resize(length);
    return text;
}

// JSON on one line: `length` bytes, compact (no spaces at all) or spaced as
// most programs write it (", " and ": ").
inline std::string JsonLine(size_t length, bool spaced)
{
    Sequence s(17);
    const std::string comma = spaced ? ", " : ",", colon = spaced ? ": " : ":";
    std::string text = "[";
    for (int id = 1; text.size() < length; ++id) {
        if (id > 1) text += comma;
        text += "{\"id\"" + colon + std::to_string(id) + comma + "\"" + Word(s) + "\"" + colon + "\"" + Word(s) + "_" +
                Word(s) + "\"" + comma + "\"score\"" + colon + std::to_string(s.Next(10000)) + "." +
                std::to_string(s.Next(100)) + comma + "\"tags\"" + colon + "[\"" + Word(s) + "\"" + comma + "\"" +
                Word(s) + "\"]" + comma + "\"active\"" + colon + (s.Next(2) ? "true" : "false") + "}";
    }
    text.resize(length - 1);
    return text + "]";
}

// CSV of about `length` bytes: short rows, one of which carries an encoded
// attachment of `field` bytes.
inline std::string CsvWithEncodedField(size_t length, size_t field)
{
    Sequence s(19);
    std::string text = "id,name,amount,date,note,attachment\n";
    for (int row = 1; text.size() < length; ++row) {
        text += std::to_string(row) + "," + Word(s) + " " + Word(s) + "," + std::to_string(s.Next(100000)) + ".00,2024-" +
                std::to_string(1 + s.Next(12)) + "-" + std::to_string(1 + s.Next(28)) + ",\"" + Word(s) + " " +
                Word(s) + "\",";
        if (row == 20) text += Base64Run(field);
        text += "\n";
    }
    return text;
}

// A log of `lines` lines of `lineBytes` bytes each: a time, a level, then
// key=value pairs.
inline std::string LogLines(size_t lines, size_t lineBytes)
{
    Sequence s(23);
    std::string text;
    for (size_t i = 0; i < lines; ++i) {
        std::string line = "2024-05-0" + std::to_string(1 + i % 9) + "T12:" + std::to_string(10 + i % 50) +
                           ":00.000Z INFO " + Word(s) + ":";
        while (line.size() < lineBytes)
            line += std::string(" ") + Word(s) + "=" + Word(s) + "-" + std::to_string(s.Next(1000000));
        line.resize(lineBytes);
        text += line + "\n";
    }
    return text;
}

// Prose: `paragraphs` paragraphs of words, `paragraphBytes` each, a blank
// line between two.
inline std::string Prose(size_t paragraphs, size_t paragraphBytes)
{
    size_t next = 0;
    std::string text;
    for (size_t i = 0; i < paragraphs; ++i) text += (i ? "\n" : "") + WordRun(paragraphBytes, next) + "\n";
    return text;
}

// A list of `lines` URLs of `urlBytes` bytes, each a long query of encoded
// values with no place to wrap.
inline std::string UrlLines(size_t lines, size_t urlBytes)
{
    Sequence s(29);
    std::string text;
    for (size_t i = 0; i < lines; ++i) {
        std::string url = "https://www.example.com/" + std::string(Word(s)) + "/" + Word(s) + "?session=";
        while (url.size() < urlBytes)
            url += Base64Run(40, s.Next(1000)) + "&" + Word(s) + "=" + std::to_string(s.Next(1000000)) + "&token=";
        url.resize(urlBytes);
        text += url + "\n";
    }
    return text;
}

// The files people open: what each is, a file name for it, its text.
struct EverydayFile {
    std::string name;
    std::string fileName;
    std::string text;
};

inline std::vector<EverydayFile> EverydayFiles()
{
    return {
        {"C source with a 597-byte line", "table.c", CSource(597)},
        {"minified JavaScript, 40 KB on one line", "app.min.js", MinifiedJavaScript(40000)},
        {"JSON, 43 KB compact on one line", "compact.json", JsonLine(43000, false)},
        {"JSON, 50 KB spaced on one line", "spaced.json", JsonLine(50000, true)},
        {"CSV of 61 KB with a 3 KB base64 field", "attachments.csv", CsvWithEncodedField(61000, 3000)},
        {"log of 155 KB, lines of 2.2 KB", "server.log", LogLines(70, 2200)},
        {"prose, paragraphs of 1.5 KB", "essay.txt", Prose(40, 1500)},
        {"URLs of 2.8 KB", "links.txt", UrlLines(30, 2800)},
    };
}

}  // namespace everyday
