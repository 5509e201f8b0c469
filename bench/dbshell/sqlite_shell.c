/* The peer of dbshell in dbshell_bench: the same command line and input
 * (statements, each ending with ';' at the end of a line), the same
 * transactions (every change waits for a COMMIT; what is not committed at
 * the end is discarded) and the same output (a query's column names and
 * rows joined by " | ", then a status line per statement), over SQLite with
 * its defaults.
 *   sqlite_shell DATABASE [SQL-FILE] */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

static int Run(sqlite3* database, const char* sql)
{
    sqlite3_stmt* statement = NULL;
    int step = sqlite3_prepare_v2(database, sql, -1, &statement, NULL);
    int rows = 0;
    if (step == SQLITE_OK && statement) {
        const int columns = sqlite3_column_count(statement);
        for (int i = 0; i < columns; ++i) printf("%s%s", i ? " | " : "", sqlite3_column_name(statement, i));
        if (columns) putchar('\n');
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < columns; ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                printf("%s%s", i ? " | " : "", text ? (const char*)text : "NULL");
            }
            putchar('\n');
        }
        sqlite3_finalize(statement);
        if (step == SQLITE_DONE) {
            puts(columns && !rows ? "! 02000 No records found." : "! 00000 Success");
            return 0;
        }
    }
    printf("! SQLite: %s\n", sqlite3_errmsg(database));
    return 1;
}

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        fputs("usage: sqlite_shell DATABASE [SQL-FILE]\n", stderr);
        return 2;
    }
    FILE* input = argc == 3 ? fopen(argv[2], "r") : stdin;
    sqlite3* database = NULL;
    if (!input || sqlite3_open(argv[1], &database) != SQLITE_OK) {
        fprintf(stderr, "sqlite_shell: cannot open %s\n", input ? argv[1] : argv[2]);
        return 2;
    }
    long failures = 0;
    sqlite3_exec(database, "BEGIN", NULL, NULL, NULL);
    size_t size = 0, used = 0;
    char* text = NULL;
    static char line[4096];
    while (fgets(line, sizeof line, input)) {
        const size_t length = strlen(line);
        if (used + length + 1 > size) {
            size = (used + length + 1) * 2;
            text = realloc(text, size);
        }
        memcpy(text + used, line, length + 1);
        used += length;
        while (used && (text[used - 1] == '\n' || text[used - 1] == ' ' || text[used - 1] == '\r')) text[--used] = 0;
        if (!used || text[used - 1] != ';') {
            if (used) text[used++] = '\n', text[used] = 0;
            continue;
        }
        text[--used] = 0;
        failures += Run(database, text);
        if (!strcasecmp(text, "COMMIT") || !strcasecmp(text, "ROLLBACK"))
            sqlite3_exec(database, "BEGIN", NULL, NULL, NULL);
        used = 0;
    }
    free(text);
    /* Closing rolls back what was not committed. */
    sqlite3_close(database);
    return failures == 0 ? 0 : 1;
}
