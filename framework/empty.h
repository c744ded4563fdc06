// Empty answers: the fixed results of members that have nothing to do on this platform
// (false, 0, 0.0, colour 0, the empty string or nil), and the setters that keep nothing.
// Every plug-in writes such members as rows of this header:
//
//   QRV_EMPTY_METHOD("PageCount as integer")          answers 0
//   QRV_EMPTY_METHOD_SET("Title as CFStringQRV")      answers nil; assigning does nothing
//   QRV_EMPTY_PROP_RO("Available", "Boolean")         reads false
//
// Each answer ignores every argument. The host calls members in the cdecl convention, in
// which the caller removes its own arguments, so one function per result type serves
// every declaration, whatever its parameters. The answer is picked from the declaration
// text itself at compile time, so a row can never answer with the wrong type.
#ifndef QRV_FRAMEWORK_EMPTY_H
#define QRV_FRAMEWORK_EMPTY_H

#include "framework/host_types.h"
#include "framework/records.h"

enum QrvEmptyKind { QRV_EMPTY_NONE, QRV_EMPTY_INTEGER, QRV_EMPTY_BOOLEAN, QRV_EMPTY_SINGLE,
                    QRV_EMPTY_DOUBLE, QRV_EMPTY_OBJECT };

constexpr char qrvLower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

constexpr bool qrvSameText(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (qrvLower(*a) != qrvLower(*b))
            return false;
    return *a == *b;
}

// The kind of a type name: integers and colours answer 0, everything that is not a number
// or a Boolean is an object (strings, pictures, classes, variants) and answers nil.
constexpr QrvEmptyKind qrvEmptyKindOfType(const char *type)
{
    if (qrvSameText(type, "integer") || qrvSameText(type, "color"))
        return QRV_EMPTY_INTEGER;
    if (qrvSameText(type, "boolean"))
        return QRV_EMPTY_BOOLEAN;
    if (qrvSameText(type, "single"))
        return QRV_EMPTY_SINGLE;
    if (qrvSameText(type, "double"))
        return QRV_EMPTY_DOUBLE;
    return QRV_EMPTY_OBJECT;
}

// The result kind of a declaration: the type after the last " as " that follows the
// parameter list; none for a subroutine.
constexpr QrvEmptyKind qrvEmptyKindOf(const char *declaration)
{
    int length = 0;
    while (declaration[length])
        ++length;
    int from = 0;
    for (int i = 0; i < length; ++i)
        if (declaration[i] == ')')
            from = i + 1;
    int type = -1;
    for (int i = from; i + 4 <= length; ++i)
        if (declaration[i] == ' ' && qrvLower(declaration[i + 1]) == 'a' && qrvLower(declaration[i + 2]) == 's' &&
            declaration[i + 3] == ' ')
            type = i + 4;
    return type < 0 ? QRV_EMPTY_NONE : qrvEmptyKindOfType(declaration + type);
}

template <QrvEmptyKind K> struct QrvEmptyAnswer;
template <> struct QrvEmptyAnswer<QRV_EMPTY_NONE> { static void answer(...) {} };
template <> struct QrvEmptyAnswer<QRV_EMPTY_INTEGER> { static int32_t answer(...) { return 0; } };
template <> struct QrvEmptyAnswer<QRV_EMPTY_BOOLEAN> { static HostBool answer(...) { return 0; } };
template <> struct QrvEmptyAnswer<QRV_EMPTY_SINGLE> { static float answer(...) { return 0.0f; } };
template <> struct QrvEmptyAnswer<QRV_EMPTY_DOUBLE> { static double answer(...) { return 0.0; } };
template <> struct QrvEmptyAnswer<QRV_EMPTY_OBJECT> { static HostObject answer(...) { return 0; } };

#define QRV_EMPTY_FOR(declaration) ((void *)&QrvEmptyAnswer<qrvEmptyKindOf(declaration)>::answer)
#define QRV_EMPTY_FOR_TYPE(type) ((void *)&QrvEmptyAnswer<qrvEmptyKindOfType(type)>::answer)
#define QRV_IGNORE ((void *)&QrvEmptyAnswer<QRV_EMPTY_NONE>::answer)

// A method row with the empty answer of its declaration; the _SET form can also be
// assigned to, which does nothing. Flags follow as in QRV_METHOD.
#define QRV_EMPTY_METHOD(decl, ...) QRV_METHOD(QRV_EMPTY_FOR(decl), decl __VA_OPT__(,) __VA_ARGS__)
#define QRV_EMPTY_METHOD_SET(decl, ...) QRV_METHOD_SET(QRV_EMPTY_FOR(decl), QRV_IGNORE, decl __VA_OPT__(,) __VA_ARGS__)

// Property rows served by accessor routines that give the empty answer of the type: read
// only, or with a setter that does nothing.
#define QRV_EMPTY_PROP_RO(name_, type_) QRV_PROP_ACCESSORS(name_, type_, QRV_EMPTY_FOR_TYPE(type_), 0)
#define QRV_EMPTY_PROP_SET(name_, type_) QRV_PROP_ACCESSORS(name_, type_, QRV_EMPTY_FOR_TYPE(type_), QRV_IGNORE)

#endif
