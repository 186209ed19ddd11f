/*
 * Parses the text form of column lists and or-filters into SelectItem and Condition trees.
 * parseSelect() and parseOrFilter() are the entry points; both cut their text at top-level commas
 * with splitTopLevel() and parse each part, recursing into parentheses. The first error ends the
 * parse and is passed up unchanged. Nothing is looked up here: names are checked for their form
 * only, and compared values stay text except in "is" conditions.
 */
#include "backend/query/QueryParser.h"

#include "backend/ErrorCodes.h"

namespace velto {

namespace {

Error parseError(const QString& what, const QString& text)
{
    return Error::of(errc::ParseError, what, QStringLiteral("in \"%1\"").arg(text));
}

// Deeper nesting than any request needs; the parser recurses per level, so it is bounded.
constexpr int MaxNesting = 32;

// Splits at top-level commas, keeping parentheses and double-quoted parts together.
Result<QStringList> splitTopLevel(const QString& text)
{
    // For example, a,b(c,d),"x,y" gives the three parts a, b(c,d) and "x,y". Quotes and
    // backslashes stay in the parts; unquote() removes them later.
    QStringList parts;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            current += c;
            // An escaped character is copied together with its backslash, so \" does not end the
            // quoted part.
            if (c == QLatin1Char('\\') && i + 1 < text.size())
                current += text.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('(')) {
            // The 33rd open parenthesis is refused. As the outermost split scans the whole text,
            // deep nesting is caught before any recursion into it. The error quotes only the first
            // 64 characters.
            if (++depth > MaxNesting)
                return parseError(QStringLiteral("too deeply nested"), text.left(64));
        } else if (c == QLatin1Char(')')) {
            // Checked at each closing parenthesis, since ")(" would end at depth 0 and pass the
            // final test.
            if (--depth < 0)
                return parseError(QStringLiteral("unbalanced parentheses"), text);
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (depth != 0 || quoted)
        return parseError(QStringLiteral("unbalanced parentheses or quotes"), text);
    // The last part has no comma after it. Empty text therefore gives one empty part, not none,
    // and "a," gives "a" and an empty part; the callers deal with these.
    parts.append(current);
    return parts;
}

// Letters, digits and underscores, at least one, with no length limit. Dots, quotes and spaces are
// refused.
bool isIdentifier(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

// Declared ahead because parseList() and parseItem() call each other, once per level of embedding.
Result<SelectItem> parseItem(const QString& raw);

Result<QList<SelectItem>> parseList(const QString& text)
{
    auto parts = splitTopLevel(text);
    if (!parts)
        return parts.error();
    QList<SelectItem> items;
    for (const QString& part : *parts) {
        auto item = parseItem(part.trimmed());
        if (!item)
            return item.error();
        items.append(std::move(*item));
    }
    return items;
}

// Takes an entry apart from the outside in: parentheses, alias, hint, name. For a:b!c(d,e) the
// children are d and e, the alias a, the hint c and the name b.
Result<SelectItem> parseItem(const QString& raw)
{
    SelectItem item;
    if (raw == QLatin1String("*")) {
        item.kind = SelectItem::Kind::Star;
        return item;
    }
    if (raw.isEmpty())
        return parseError(QStringLiteral("empty entry in the column list"), raw);

    QString head = raw;
    const qsizetype open = raw.indexOf(QLatin1Char('('));
    if (open >= 0) {
        if (!raw.endsWith(QLatin1Char(')')))
            return parseError(QStringLiteral("text after an embedded resource"), raw);
        head = raw.left(open).trimmed();
        // The text between the first and the last parenthesis is a list of its own. An embed with
        // empty parentheses fails, as its single entry is empty.
        auto children = parseList(raw.mid(open + 1, raw.size() - open - 2));
        if (!children)
            return children.error();
        item.kind = SelectItem::Kind::Embed;
        item.children = std::move(*children);
    }
    // Must come before the alias is split off, or x::text would be read as alias x followed by
    // ":text".
    if (head.contains(QLatin1String("::")))
        return parseError(QStringLiteral("casts are not supported"), raw);
    const qsizetype colon = head.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        item.alias = head.left(colon).trimmed();
        head = head.mid(colon + 1).trimmed();
        if (!isIdentifier(item.alias))
            return parseError(QStringLiteral("bad alias"), raw);
    }
    const qsizetype bang = head.indexOf(QLatin1Char('!'));
    if (bang >= 0) {
        // A hint is meaningful only on an embed, and the kind was settled above by the
        // parentheses.
        if (item.kind != SelectItem::Kind::Embed)
            return parseError(QStringLiteral("a hint needs an embedded resource"), raw);
        item.hint = head.mid(bang + 1).trimmed();
        head = head.left(bang).trimmed();
        // "inner" has the form of a valid hint but is refused by name, so a request for it fails
        // instead of being taken for a relation hint.
        if (!isIdentifier(item.hint) || item.hint == QLatin1String("inner"))
            return parseError(QStringLiteral("unsupported embedding hint"), raw);
        // "left" is accepted and then dropped, so the item equals one written without a hint.
        if (item.hint == QLatin1String("left"))
            item.hint.clear();
    }
    if (!isIdentifier(head))
        return parseError(QStringLiteral("bad column or resource name"), raw);
    item.name = head;
    return item;
}

// --- logic trees ---

QString unquote(const QString& value)
{
    const QString v = value.trimmed();
    // Only a value quoted at both ends is trimmed and unescaped; any other is returned exactly as
    // given, surrounding spaces included.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) {
        QString out;
        for (qsizetype i = 1; i + 1 < v.size(); ++i) {
            // A backslash is skipped and the next character taken literally, so "a\"b" gives a"b.
            // The bound keeps the closing quote from being taken as the escaped character.
            if (v.at(i) == QLatin1Char('\\') && i + 2 < v.size())
                ++i;
            out += v.at(i);
        }
        return out;
    }
    return value;
}

std::optional<FilterOp> opNamed(const QString& name)
{
    static const QHash<QString, FilterOp> ops = {
        {QStringLiteral("eq"), FilterOp::Eq},     {QStringLiteral("neq"), FilterOp::Neq},
        {QStringLiteral("gt"), FilterOp::Gt},     {QStringLiteral("gte"), FilterOp::Gte},
        {QStringLiteral("lt"), FilterOp::Lt},     {QStringLiteral("lte"), FilterOp::Lte},
        {QStringLiteral("is"), FilterOp::Is},     {QStringLiteral("in"), FilterOp::In},
        {QStringLiteral("like"), FilterOp::Like}, {QStringLiteral("ilike"), FilterOp::ILike},
    };
    // The lookup is case-sensitive; an unknown name gives nullopt, which parseCondition() turns
    // into an error.
    const auto it = ops.constFind(name);
    if (it == ops.cend())
        return std::nullopt;
    return *it;
}

Result<Condition> parseCondition(const QString& text);

// Each part becomes a child through parseCondition(), which calls back here for nested groups.
// whole is used only to show the full text in an error.
Result<Condition> parseGroup(Condition::Kind kind, const QString& inner, const QString& whole)
{
    auto parts = splitTopLevel(inner);
    if (!parts)
        return parts.error();
    Condition group;
    group.kind = kind;
    for (const QString& part : *parts) {
        if (part.trimmed().isEmpty())
            return parseError(QStringLiteral("empty condition"), whole);
        auto child = parseCondition(part.trimmed());
        if (!child)
            return child.error();
        group.children.append(std::move(*child));
    }
    return group;
}

Result<Condition> parseCondition(const QString& text)
{
    QString rest = text;
    bool negated = false;
    if (rest.startsWith(QLatin1String("not."))) {
        negated = true;
        rest = rest.mid(4);
    }
    // The words include the opening parenthesis, so a column whose name merely starts with "or",
    // as in order.eq.1, is not taken for a group.
    for (const auto& [word, kind] : {std::pair{QStringLiteral("and("), Condition::Kind::And},
                                     std::pair{QStringLiteral("or("), Condition::Kind::Or}}) {
        if (rest.startsWith(word)) {
            if (!rest.endsWith(QLatin1Char(')')))
                return parseError(QStringLiteral("unbalanced logic group"), text);
            // Cuts off the word with its parenthesis at the front and the closing one at the end;
            // the negation belongs to the group as a whole, not to its children.
            auto group = parseGroup(kind, rest.mid(word.size(), rest.size() - word.size() - 1), text);
            if (group)
                group->negated = negated;
            return group;
        }
    }

    Condition leaf;
    leaf.negated = negated;
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    // Refuses a missing dot and also one in first place, which would leave the column empty.
    if (dot <= 0)
        return parseError(QStringLiteral("condition without an operator"), text);
    leaf.column = rest.left(dot).trimmed();
    rest = rest.mid(dot + 1);
    if (rest.startsWith(QLatin1String("not."))) {
        // Toggled rather than set, so not.a.not.eq.1 cancels out to a plain a.eq.1.
        leaf.negated = !leaf.negated;
        rest = rest.mid(4);
    }
    const qsizetype opEnd = rest.indexOf(QLatin1Char('.'));
    if (opEnd <= 0)
        return parseError(QStringLiteral("condition without a value"), text);
    const std::optional<FilterOp> op = opNamed(rest.left(opEnd));
    if (!op || !isIdentifier(leaf.column))
        return parseError(QStringLiteral("unknown operator or column"), text);
    leaf.op = *op;
    // Everything after the operator's dot is the value, further dots included: price.eq.1.5
    // compares price with 1.5.
    const QString value = rest.mid(opEnd + 1);
    switch (leaf.op) {
    case FilterOp::In: {
        if (!value.startsWith(QLatin1Char('(')) || !value.endsWith(QLatin1Char(')')))
            return parseError(QStringLiteral("in needs a parenthesised list"), text);
        auto items = splitTopLevel(value.mid(1, value.size() - 2));
        if (!items)
            return items.error();
        QVariantList list;
        // The split gives one blank part for in.(), which must become an empty list and not a list
        // holding an empty string.
        if (!(items->size() == 1 && items->first().trimmed().isEmpty()))
            for (const QString& item : *items)
                list.append(unquote(item));
        leaf.value = list;
        break;
    }
    case FilterOp::Is: {
        // Case and surrounding spaces are ignored. Both null and unknown are stored as an invalid
        // QVariant.
        const QString v = value.trimmed().toLower();
        if (v == QLatin1String("null") || v == QLatin1String("unknown"))
            leaf.value = QVariant();
        else if (v == QLatin1String("true"))
            leaf.value = true;
        else if (v == QLatin1String("false"))
            leaf.value = false;
        else
            return parseError(QStringLiteral("is takes null, true or false"), text);
        break;
    }
    // The replacement runs after unquoting, so name.like.*ab* gives %ab% and a "*" inside quotes
    // is turned into a wildcard too.
    case FilterOp::Like:
    case FilterOp::ILike:
        // The text syntax writes the wildcard as "*".
        leaf.value = unquote(value).replace(QLatin1Char('*'), QLatin1Char('%'));
        break;
    default:
        leaf.value = unquote(value);
        break;
    }
    return leaf;
}

} // namespace

Result<QList<SelectItem>> parseSelect(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A blank list selects every column, as "*" does.
    if (trimmed.isEmpty())
        return QList<SelectItem>{SelectItem{SelectItem::Kind::Star, {}, {}, {}, {}}};
    // Whitespace inside names is not meaningful; strip it outside quotes.
    QString compact;
    // For example, "id, owner:users ( name )" becomes "id,owner:users(name)" before the split.
    bool quoted = false;
    for (const QChar c : trimmed) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c.isSpace())
            continue;
        compact += c;
    }
    return parseList(compact);
}

Result<Condition> parseOrFilter(const QString& text)
{
    QString inner = text.trimmed();
    // "(a.eq.1,b.eq.2)" and "a.eq.1,b.eq.2" both name the alternatives.
    if (inner.startsWith(QLatin1Char('(')) && inner.endsWith(QLatin1Char(')'))) {
        // The outer pair is dropped only if the inside still splits cleanly. In (a),(b) the first
        // and last parentheses do not belong together; the inside would be a),(b, which is
        // unbalanced, so the text stays as it is.
        if (auto parts = splitTopLevel(inner.mid(1, inner.size() - 2)); parts)
            inner = inner.mid(1, inner.size() - 2);
    }
    if (inner.isEmpty())
        return parseError(QStringLiteral("empty or-filter"), text);
    // The result is an Or group even when there is a single alternative, so callers get the same
    // shape each time.
    return parseGroup(Condition::Kind::Or, inner, text);
}

} // namespace velto
