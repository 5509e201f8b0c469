// The syntax tree of one SQL statement, as the parser builds it: statement
// nodes that hold their clauses, and expression nodes that still hold names
// and literal texts. Every node prints itself as canonical SQL text, which
// names result columns without an alias and is the form in which statements
// are compared or shown. A node owns every node it points to.
#pragma once

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"
#include "dbengine/sql/TovikExpr.h"
#include "dbengine/sql/TovikFunctions.h"
#include "dbengine/storage/TovikValue.h"

class TovikStatus;

class SQLSyntaxNode {
public:
    SQLSyntaxNode() {}
    virtual ~SQLSyntaxNode() {}
    SQLSyntaxNode(const SQLSyntaxNode&) = delete;
    SQLSyntaxNode& operator=(const SQLSyntaxNode&) = delete;

    virtual string Description() const = 0;

    // Each statement class answers true to its own test only.
    virtual bool IsSelect() const { return false; }
    virtual bool IsInsert() const { return false; }
    virtual bool IsUpdate() const { return false; }
    virtual bool IsDelete() const { return false; }
    virtual bool IsSetOption() const { return false; }
    virtual bool IsCreateTable() const { return false; }
    virtual bool IsCreateIndex() const { return false; }
    virtual bool IsAlterTable() const { return false; }
    virtual bool IsEndTransaction() const { return false; }
    virtual bool IsDropTable() const { return false; }
    virtual bool IsDropIndex() const { return false; }
};

// ---- Expressions ----

class SQLScalarExpNode : public SQLSyntaxNode {
public:
    // True only for a column reference named DEFAULT: a DEFAULT in the value
    // list of an INSERT.
    virtual bool IsKeywordDefault() const { return false; }

    // Binding to the FROM tables (range names and tables in FROM order): a
    // new evaluable expression owned by the caller, or nil when none could be
    // made. An unknown table or column is reported in `status` (may be nil);
    // an operand that failed is held as absent, which makes the expression
    // not Valid.
    virtual TovikExpr* ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                          const TovikTableList& tables,
                                          TovikStatus* status) const = 0;
    // Appends the expressions of one select item to `outExprs`, each named
    // for its result column, with the name of each one's source column (empty
    // when it is no plain column) and the FROM position of that column (-1)
    // in the two optional lists.
    virtual void ConvertToExprList(const SimpleVector<string>& rangeNames,
                                   const TovikTableList& tables, TovikExprList& outExprs,
                                   TovikStatus* status, SimpleVector<string>* outNames,
                                   SimpleVector<long>* outTableIndexes) const;

    string alias;  // set on a select item's expression written with an alias
};

// The canonical text of an expression that may be absent (nothing).
string DescriptionOf(const SQLSyntaxNode* node);

class SQLLiteralNode : public SQLScalarExpNode {
public:
    SQLLiteralNode(const string& literalText, unsigned char escape)
        : text(literalText), escapeChar(escape)
    {
    }
    string Description() const override { return text; }
    TovikExpr* ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                  const TovikTableList& tables,
                                  TovikStatus* status) const override;

    // The typed value the literal stands for: TRUE and FALSE are Booleans,
    // a quoted text a String, DATE/TIME/TIMESTAMP '...' a Date, Time or
    // Timestamp, a TRIM mode word a String, and anything else a number.
    TovikValue Value() const;

    // As read: a number as written, a string with its quotes, doubled quotes
    // and escape characters, TRUE/FALSE or a TRIM mode as written, or a
    // date/time keyword as written, a blank and the quoted string.
    string text;
    unsigned char escapeChar;  // the parser's, for numbers and strings; else 0
};

class SQLFieldRefNode : public SQLScalarExpNode {
public:
    explicit SQLFieldRefNode(const string& fieldName) : name(fieldName) {}
    string Description() const override { return name; }
    bool IsKeywordDefault() const override;
    TovikExpr* ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                  const TovikTableList& tables,
                                  TovikStatus* status) const override;
    // The same, also reporting the source column's name and FROM position
    // (an empty name and -1 for NULL) in the two optional lists.
    TovikExpr* ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                  const TovikTableList& tables, TovikStatus* status,
                                  SimpleVector<string>* outNames,
                                  SimpleVector<long>* outTableIndexes) const;
    // True for "*" and TABLE.*.
    bool NamesAllColumns() const;
    // "*" and TABLE.* expand to every column of every table or of one table.
    void ConvertToExprList(const SimpleVector<string>& rangeNames, const TovikTableList& tables,
                           TovikExprList& outExprs, TovikStatus* status,
                           SimpleVector<string>* outNames,
                           SimpleVector<long>* outTableIndexes) const override;

    // A column name, TABLE.COLUMN, "*", TABLE.*, or a word met in an atom
    // position (NULL, DEFAULT, a keyword out of place).
    string name;
};

class SQLInfixOpNode : public SQLScalarExpNode {
public:
    explicit SQLInfixOpNode(const string& opText) : op(opText) {}
    ~SQLInfixOpNode() override;
    string Description() const override;
    TovikExpr* ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                  const TovikTableList& tables,
                                  TovikStatus* status) const override;

    // Two for arithmetic and comparison, two or more for AND and OR; an
    // operand that failed to parse is held as nil.
    SimpleVector<SQLScalarExpNode*> operands;
    string op;  // as written: + - * / = <> < <= > >= AND OR
};

class SQLLikeNode : public SQLScalarExpNode {
public:
    SQLLikeNode() : operand(nullptr), pattern(nullptr), escape(nullptr), isNot(false) {}
    ~SQLLikeNode() override;
    string Description() const override;
    TovikExpr* ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                  const TovikTableList& tables,
                                  TovikStatus* status) const override;

    SQLScalarExpNode* operand;
    SQLScalarExpNode* pattern;
    SQLScalarExpNode* escape;  // nil without ESCAPE
    bool isNot;                // NOT LIKE
};

class SQLNegationNode : public SQLScalarExpNode {
public:
    explicit SQLNegationNode(SQLScalarExpNode* negated) : operand(negated) {}
    ~SQLNegationNode() override { delete operand; }
    string Description() const override;
    TovikExpr* ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                  const TovikTableList& tables,
                                  TovikStatus* status) const override;

    SQLScalarExpNode* operand;
};

class SQLNotNode : public SQLScalarExpNode {
public:
    explicit SQLNotNode(SQLScalarExpNode* negated) : operand(negated) {}
    ~SQLNotNode() override { delete operand; }
    string Description() const override;
    TovikExpr* ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                  const TovikTableList& tables,
                                  TovikStatus* status) const override;

    SQLScalarExpNode* operand;
};

// Arguments by function: POSITION(a IN b) holds b first and a second;
// SUBSTRING(s FROM n FOR m) s, n, m; TRIM(mode c FROM s) s, c, then the mode
// literal; COUNT(*) none; every other function its argument first.
class SQLFunctionNode : public SQLScalarExpNode {
public:
    explicit SQLFunctionNode(TovikFuncCode functionCode)
        : code(functionCode), first(nullptr), second(nullptr), third(nullptr), distinct(false)
    {
    }
    ~SQLFunctionNode() override;
    string Description() const override;
    TovikExpr* ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                  const TovikTableList& tables,
                                  TovikStatus* status) const override;

    TovikFuncCode code;
    SQLScalarExpNode* first;
    SQLScalarExpNode* second;
    SQLScalarExpNode* third;
    bool distinct;
};

// ---- Clauses and statements ----

class SQLSelectItemNode : public SQLSyntaxNode {
public:
    explicit SQLSelectItemNode(SQLScalarExpNode* itemExpression) : expression(itemExpression) {}
    ~SQLSelectItemNode() override { delete expression; }
    string Description() const override;

    SQLScalarExpNode* expression;
};

class SQLTableRefNode : public SQLSyntaxNode {
public:
    explicit SQLTableRefNode(const string& table) : tableName(table) {}
    string Description() const override;

    string tableName;
    string rangeVariable;  // empty when none
};

class SQLSelectNode : public SQLSyntaxNode {
public:
    SQLSelectNode() : distinct(false), where(nullptr), having(nullptr) {}
    ~SQLSelectNode() override;
    string Description() const override;
    bool IsSelect() const override { return true; }

    bool distinct;
    SimpleVector<SQLSelectItemNode*> items;
    SimpleVector<SQLTableRefNode*> tables;
    SimpleVector<SQLFieldRefNode*> groupBy;
    SQLScalarExpNode* where;
    SimpleVector<string> orderBy;
    SimpleVector<bool> orderDescending;  // one per ORDER BY name
    SQLScalarExpNode* having;
};

// The values of one row of an INSERT's VALUES, in order.
typedef SimpleVector<SQLScalarExpNode*> SQLValueRow;

class SQLInsertNode : public SQLSyntaxNode {
public:
    explicit SQLInsertNode(const string& table)
        : tableName(table), defaultValues(false), source(nullptr)
    {
    }
    ~SQLInsertNode() override;
    string Description() const override;
    bool IsInsert() const override { return true; }

    string tableName;
    SimpleVector<string> columnNames;  // empty without a column list
    // VALUES (...), (...): one list of values per row, in order; owned.
    SimpleVector<SQLValueRow*> rows;
    bool defaultValues;
    SQLSyntaxNode* source;  // INSERT ... SELECT
};

class SQLUpdateNode : public SQLSyntaxNode {
public:
    explicit SQLUpdateNode(const string& table) : tableName(table), where(nullptr) {}
    ~SQLUpdateNode() override;
    string Description() const override;
    bool IsUpdate() const override { return true; }

    string tableName;
    SimpleVector<string> columnNames;
    SimpleVector<SQLScalarExpNode*> values;  // parallel to the names
    SQLScalarExpNode* where;
};

class SQLDeleteNode : public SQLSyntaxNode {
public:
    explicit SQLDeleteNode(const string& table) : tableName(table), where(nullptr) {}
    ~SQLDeleteNode() override { delete where; }
    string Description() const override;
    bool IsDelete() const override { return true; }

    string tableName;
    SQLScalarExpNode* where;
};

class SQLSetOptionNode : public SQLSyntaxNode {
public:
    explicit SQLSetOptionNode(const string& option) : optionName(option) {}
    string Description() const override;
    bool IsSetOption() const override { return true; }

    string optionName;  // as written
    string value;       // the raw rest of the statement
};

class SQLColumnDefNode : public SQLSyntaxNode {
public:
    explicit SQLColumnDefNode(const string& column) : columnName(column) {}
    string Description() const override;

    string columnName;
    string typeName;      // as written; the runners interpret it
    string defaultValue;  // never set by the parser
};

class SQLCreateTableNode : public SQLSyntaxNode {
public:
    explicit SQLCreateTableNode(const string& table) : tableName(table) {}
    ~SQLCreateTableNode() override;
    string Description() const override;
    bool IsCreateTable() const override { return true; }

    string tableName;
    SimpleVector<SQLColumnDefNode*> columns;
};

class SQLCreateIndexNode : public SQLSyntaxNode {
public:
    explicit SQLCreateIndexNode(const string& index) : indexName(index) {}
    string Description() const override;
    bool IsCreateIndex() const override { return true; }

    string indexName;
    string tableName;
    SimpleVector<string> columnNames;
};

enum SQLAlterAction : long {
    kAlterAddColumn = 0,
    kAlterSetDefault = 1,
    kAlterDropDefault = 2,
    kAlterDropColumn = 3,
};

class SQLAlterTableNode : public SQLSyntaxNode {
public:
    explicit SQLAlterTableNode(const string& table)
        : tableName(table), column(nullptr), action(kAlterAddColumn), restricting(false)
    {
    }
    ~SQLAlterTableNode() override { delete column; }
    string Description() const override;
    bool IsAlterTable() const override { return true; }

    string tableName;
    SQLColumnDefNode* column;  // nil when none was read
    long action;               // an SQLAlterAction
    bool restricting;
};

class SQLDropTableNode : public SQLSyntaxNode {
public:
    // Without RESTRICT or CASCADE a drop restricts, the cautious choice.
    explicit SQLDropTableNode(const string& table) : tableName(table), restricting(true) {}
    string Description() const override;
    bool IsDropTable() const override { return true; }

    string tableName;
    bool restricting;  // true RESTRICT, false CASCADE
};

class SQLDropIndexNode : public SQLSyntaxNode {
public:
    explicit SQLDropIndexNode(const string& indexSpecifier) : specifier(indexSpecifier) {}
    string Description() const override;
    bool IsDropIndex() const override { return true; }

    string specifier;  // table name, "." and index name
};

class SQLEndTransactionNode : public SQLSyntaxNode {
public:
    explicit SQLEndTransactionNode(bool isCommit) : commit(isCommit) {}
    string Description() const override { return string(commit ? "COMMIT" : "ROLLBACK"); }
    bool IsEndTransaction() const override { return true; }

    bool commit;  // false: ROLLBACK
};
