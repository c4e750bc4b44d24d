/*
 * Compiles a filter expression in three passes. tokenize turns the text into tokens carrying
 * 1-based positions. Parser builds a tree of Node by recursive descent (expression for OR, term
 * for AND, factor for parentheses and comparisons) and resolves field names against the scope as
 * it goes. emitSql writes the tree as SQL, putting "?" for each literal and appending its value to
 * params in the order written. Chains of one operator are flattened while being built, so depth
 * counts only alternations of AND and OR, and compileFilter checks it before writing any SQL.
 */
#include "filter.h"

#include "record.h"
#include "sqlutil.h"

#include <algorithm>
#include <vector>

namespace nm::store {

namespace {

enum class Tok { End, LParen, RParen, Op, And, Or, Field, Integer, Text };

struct Token {
    Tok kind;
    QString text;   // as written
    QVariant value; // integer or text literal
    qsizetype pos;  // 1-based column, for messages
};

Result bad(const QString& text) {
    return Result::failure(ErrorCode::BadExpression, text);
}

// Scans left to right, and the first character of each token decides its kind. On success `out`
// ends with an End token positioned one past the last character, so the parser can always peek.
// The first refusal returns at once.
Result tokenize(const QString& s, std::vector<Token>& out) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto isNameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char(':');
    };
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            out.push_back({c == QLatin1Char('(') ? Tok::LParen : Tok::RParen, QString(c), {}, start + 1});
            ++i;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            QString op(c);
            if (i + 1 < n) {
                const QChar d = s.at(i + 1);
                if ((c == QLatin1Char('<') && (d == QLatin1Char('>') || d == QLatin1Char('='))) ||
                    (c == QLatin1Char('>') && d == QLatin1Char('=')))
                    op += d;
            }
            i += op.size();
            out.push_back({Tok::Op, op, {}, start + 1});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s.at(i) == c) {
                    if (i + 1 < n && s.at(i + 1) == c) {
                        text += c;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                text += s.at(i++);
            }
            if (!closed)
                return bad(QStringLiteral("unterminated text starting at position %1: %2")
                               .arg(start + 1)
                               .arg(s.mid(start)));
            out.push_back({Tok::Text, s.mid(start, i - start), text, start + 1});
        } else if (c.isDigit() || (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1).isDigit())) {
            ++i;
            while (i < n && s.at(i).isDigit())
                ++i;
            if (i < n && isNameChar(s.at(i))) {
                while (i < n && isNameChar(s.at(i)))
                    ++i;
                return bad(QStringLiteral("malformed number \"%1\" at position %2")
                               .arg(s.mid(start, i - start))
                               .arg(start + 1));
            }
            const QString digits = s.mid(start, i - start);
            bool ok = false;
            // toLongLong fails outside the qint64 range, for example on 9223372036854775808.
            const qint64 v = digits.toLongLong(&ok);
            if (!ok)
                return bad(
                    QStringLiteral("number out of range \"%1\" at position %2").arg(digits).arg(start + 1));
            out.push_back({Tok::Integer, digits, v, start + 1});
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            while (i < n && isNameChar(s.at(i)))
                ++i;
            const QString word = s.mid(start, i - start);
            if (word.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0)
                out.push_back({Tok::And, word, {}, start + 1});
            else if (word.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0)
                out.push_back({Tok::Or, word, {}, start + 1});
            else
                out.push_back({Tok::Field, word, {}, start + 1});
        } else {
            return bad(QStringLiteral("unexpected \"%1\" at position %2").arg(c).arg(start + 1));
        }
    }
    out.push_back({Tok::End, QString(), {}, n + 1});
    return Result::success();
}

// A chain of comparisons joined by one operator is one node with all of them as children, however it
// was grouped, so a long chain is never a deep tree: neither here nor in the SQL it becomes.
struct Node {
    enum Kind { And, Or, Compare } kind = Compare;
    std::vector<Node> children; // And, Or: two or more, none of the same kind
    // Compare: each side is a field (sql set) or a literal (value set).
    QString op;
    QString leftSql, rightSql;
    QVariant leftValue, rightValue;
};

// Joins `term` to `chain`, taking in the children of a term of the same kind.
void append(Node& chain, Node&& term) {
    if (term.kind == chain.kind) {
        for (Node& child : term.children)
            chain.children.push_back(std::move(child));
    } else {
        chain.children.push_back(std::move(term));
    }
}

// m_at indexes the next token, m_depth counts the parentheses open now, and m_comparisons counts
// every comparison read. m_scope is a reference, so the scope list must outlive the parser, as
// compileFilter's argument does.
class Parser {
public:
    Parser(std::vector<Token> tokens, const QList<FilterScope>& scope)
        : m_tokens(std::move(tokens)), m_scope(scope) {}

    // expression stops at any token it cannot use, so a leftover token is an error. A leftover ")"
    // is reported as unmatched.
    Result parse(Node& root) {
        Result r = expression(root);
        if (r.ok() && peek().kind != Tok::End) {
            if (peek().kind == Tok::RParen)
                return bad(QStringLiteral("unmatched \")\" at position %1").arg(peek().pos));
            return bad(QStringLiteral("unexpected \"%1\" at position %2").arg(peek().text).arg(peek().pos));
        }
        return r;
    }

private:
    const Token& peek() const { return m_tokens.at(m_at); }
    const Token& next() { return m_tokens.at(m_at++); }

    // An Or chain is built only when OR follows the first term, so a lone term passes up
    // unchanged. The loop stops at the first failing term and returns that failure.
    Result expression(Node& out) {
        Result r = term(out);
        if (!r.ok() || peek().kind != Tok::Or)
            return r;
        Node chain;
        chain.kind = Node::Or;
        append(chain, std::move(out));
        while (r.ok() && peek().kind == Tok::Or) {
            next();
            Node t;
            r = term(t);
            append(chain, std::move(t));
        }
        out = std::move(chain);
        return r;
    }

    // Terms hold only factors, so AND groups its comparisons before OR sees them, which makes AND
    // bind tighter.
    Result term(Node& out) {
        Result r = factor(out);
        if (!r.ok() || peek().kind != Tok::And)
            return r;
        Node chain;
        chain.kind = Node::And;
        append(chain, std::move(out));
        while (r.ok() && peek().kind == Tok::And) {
            next();
            Node f;
            r = factor(f);
            append(chain, std::move(f));
        }
        out = std::move(chain);
        return r;
    }

    // A parenthesised expression returns its node itself, with no node for the parentheses. That
    // lets append flatten "(a OR b) OR c" into one chain of three.
    Result factor(Node& out) {
        if (peek().kind == Tok::LParen) {
            const Token open = next();
            if (++m_depth > kMaxFilterParentheses)
                return bad(QStringLiteral("parentheses nested more than %1 deep at position %2")
                               .arg(kMaxFilterParentheses)
                               .arg(open.pos));
            Result r = expression(out);
            --m_depth;
            if (!r.ok())
                return r;
            if (peek().kind != Tok::RParen)
                return bad(QStringLiteral("missing \")\" for the \"(\" at position %1").arg(open.pos));
            next();
            return r;
        }
        // The count rises before the comparison is read. So the comparison after
        // kMaxFilterComparisons is refused at its own position, even inside parentheses.
        if (++m_comparisons > kMaxFilterComparisons)
            return bad(QStringLiteral("more than %1 comparisons; the one at position %2 is one too many")
                           .arg(kMaxFilterComparisons)
                           .arg(peek().pos));
        Node node;
        node.kind = Node::Compare;
        const FieldDef* leftField = nullptr;
        const FieldDef* rightField = nullptr;
        Result r = operand(node.leftSql, node.leftValue, leftField);
        if (!r.ok())
            return r;
        if (peek().kind != Tok::Op) {
            if (peek().kind == Tok::End)
                return bad(QStringLiteral("expression ends after \"%1\" where a comparison was expected")
                               .arg(m_tokens.at(m_at - 1).text));
            return bad(QStringLiteral("expected a comparison operator at position %1, found \"%2\"")
                           .arg(peek().pos)
                           .arg(peek().text));
        }
        node.op = next().text;
        r = operand(node.rightSql, node.rightValue, rightField);
        if (!r.ok())
            return r;
        // Stored text has no trailing blanks, so a literal compared with a text field drops its own.
        if (leftField && leftField->isText() && node.rightValue.typeId() == QMetaType::QString)
            node.rightValue = fitText(node.rightValue.toString(), 1 << 20);
        if (rightField && rightField->isText() && node.leftValue.typeId() == QMetaType::QString)
            node.leftValue = fitText(node.leftValue.toString(), 1 << 20);
        out = std::move(node);
        return r;
    }

    // A literal sets `value` and leaves the SQL empty; a field sets the SQL and `field`. emitSql
    // tells the two apart by whether the SQL is empty.
    Result operand(QString& sqlOut, QVariant& value, const FieldDef*& field) {
        const Token& t = peek();
        switch (t.kind) {
        case Tok::Integer:
        case Tok::Text:
            value = t.value;
            next();
            return Result::success();
        case Tok::Field:
            return fieldRef(next(), sqlOut, field);
        case Tok::End:
            return bad(QStringLiteral("expression ends where a field or value was expected"));
        default:
            return bad(QStringLiteral("expected a field or value at position %1, found \"%2\"")
                           .arg(t.pos)
                           .arg(t.text));
        }
    }

    // Only a name with ':' is looked up, and its table must be in scope with the name among its
    // fields. The first scope entry for that table decides the alias. A field missing there is
    // unknown, even if the table is listed again.
    Result fieldRef(const Token& t, QString& sqlOut, const FieldDef*& field) {
        const TableDef* table = t.text.contains(QLatin1Char(':')) ? tableByPrefix(t.text) : nullptr;
        if (table) {
            for (const FilterScope& s : m_scope) {
                if (s.table != table->id)
                    continue;
                const int i = table->fieldIndex(t.text);
                if (i < 0)
                    break;
                field = &table->fields.at(i);
                sqlOut = (s.alias.isEmpty() ? QString() : s.alias + QLatin1Char('.')) +
                         sql::quoted(field->column());
                return Result::success();
            }
        }
        return bad(QStringLiteral("unknown field \"%1\" at position %2").arg(t.text).arg(t.pos));
    }

    std::vector<Token> m_tokens;
    const QList<FilterScope>& m_scope;
    std::size_t m_at = 0;
    int m_depth = 0;
    int m_comparisons = 0;
};

// SQLite nests an "a OR b OR c" chain one level per term (at most 1000 levels in all) and parses with
// a stack of 100 entries, which every open parenthesis or CASE uses some of. So a short chain is
// written as it reads, and a chain longer than this as one CASE whose WHENs form a flat list; the
// nested chains of a node come first, where the parser's stack is least full. Redundant parentheses
// are gone with the grouping, so only the levels of chains (kMaxFilterDepth) reach SQLite.
constexpr std::size_t kPlainChain = 24;

// A comparison has depth 0, and a chain has one more than its deepest child. So "a AND (b OR c)"
// is And[a, Or[b, c]] with depth 2.
int depth(const Node& n) {
    int d = 0;
    for (const Node& child : n.children)
        d = std::max(d, depth(child));
    return n.kind == Node::Compare ? 0 : d + 1;
}

// `bare`: the place the node goes needs no parentheses around it.
void emitSql(const Node& n, QString& out, QVariantList& params, bool bare) {
    if (n.kind == Node::Compare) {
        auto side = [&](const QString& s, const QVariant& v) {
            if (!s.isEmpty()) {
                out += s;
            } else {
                out += QLatin1Char('?');
                params << v;
            }
        };
        side(n.leftSql, n.leftValue);
        out += QLatin1Char(' ') + n.op + QLatin1Char(' ');
        side(n.rightSql, n.rightValue);
        return;
    }
    // Children are ordered deepest first; the sort is stable, so equal depths keep their written
    // order. Reordering does not change what AND or OR yields.
    std::vector<std::pair<int, const Node*>> terms;
    for (const Node& child : n.children)
        terms.emplace_back(depth(child), &child);
    std::stable_sort(terms.begin(), terms.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    const bool isAnd = n.kind == Node::And;
    // Up to kPlainChain terms are written infix, with parentheses only where the caller's place
    // needs them.
    if (terms.size() <= kPlainChain) {
        if (!bare)
            out += QLatin1Char('(');
        for (std::size_t i = 0; i < terms.size(); ++i) {
            if (i > 0)
                out += isAnd ? QLatin1String(" AND ") : QLatin1String(" OR ");
            // AND binds tighter than OR: the AND chains of an OR chain need no parentheses.
            emitSql(*terms[i].second, out, params, !isAnd);
        }
        if (!bare)
            out += QLatin1Char(')');
        return;
    }
    // No filter has NOT, so a NULL (a comparison with a missing joined row) and false act alike.
    out += QLatin1String("CASE");
    for (const auto& t : terms) {
        out += isAnd ? QLatin1String(" WHEN (") : QLatin1String(" WHEN ");
        emitSql(*t.second, out, params, true);
        out += isAnd ? QLatin1String(") IS NOT TRUE THEN 0") : QLatin1String(" THEN 1");
    }
    out += isAnd ? QLatin1String(" ELSE 1 END") : QLatin1String(" ELSE 0 END");
}

} // namespace

// A blank expression succeeds with empty `sql` and `params`. Otherwise both are assigned only at
// the end, so on failure the caller's values stay as they were.
Result compileFilter(const QString& expression, const QList<FilterScope>& scope, QString& sql,
                     QVariantList& params) {
    if (expression.trimmed().isEmpty()) {
        sql.clear();
        params.clear();
        return Result::success();
    }
    std::vector<Token> tokens;
    Result r = tokenize(expression, tokens);
    if (!r.ok())
        return r;
    Node root;
    Parser parser(std::move(tokens), scope);
    r = parser.parse(root);
    if (!r.ok())
        return r;
    // Depth is checked after parsing, because only the finished, flattened tree shows how many
    // levels reach SQLite.
    if (depth(root) > kMaxFilterDepth)
        return bad(QStringLiteral("AND and OR nested more than %1 levels deep").arg(kMaxFilterDepth));
    // The outer parentheses let the condition be joined with others by AND without changing its
    // grouping.
    QString out = QStringLiteral("(");
    QVariantList values;
    emitSql(root, out, values, true);
    out += QLatin1Char(')');
    sql = out;
    params = values;
    return Result::success();
}

} // namespace nm::store
