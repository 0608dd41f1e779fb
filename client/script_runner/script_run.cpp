/*
 * Runs one script's `main` over a configuration and gives back either JSON text or a message. The
 * text is parsed inside the engine, handed to `main`, and the result is written out again by the
 * engine's own stringify. Each stage depends on the one before, and the first that fails ends the
 * run with its reason.
 */
#include "script_runner/script_run.h"

#include <QJSEngine>
#include <QJSValue>

using namespace Qt::StringLiterals;

std::variant<QByteArray, ScriptFailure> runProfileScript(const QString &script, const QByteArray &configText) {
    // No installExtensions: no console, no Qt object, nothing of the host.
    QJSEngine engine;
    const auto failure = [](const QString &why) { return ScriptFailure{u"script error: "_s + why}; };

    // Taken before the script runs: the script may replace the global JSON.
    const QJSValue json = engine.globalObject().property(u"JSON"_s);
    const QJSValue parse = json.property(u"parse"_s);
    const QJSValue stringify = json.property(u"stringify"_s);

    const QJSValue evaluated = engine.evaluate(script, u"script.js"_s);
    // isError tests for an Error object, so one the script merely yields as its value counts like
    // a thrown one.
    if (evaluated.isError()) return failure(evaluated.toString());
    // Found as a property of the global object: `function main` or `var main` puts it there, a
    // top-level `const` or `let` does not.
    const QJSValue main = engine.globalObject().property(u"main"_s);
    if (!main.isCallable()) return failure(u"the script defines no function main"_s);

    // Text that is not valid JSON comes back as an error value, not as a C++ exception.
    const QJSValue argument = parse.call({QJSValue(QString::fromUtf8(configText))});
    if (argument.isError()) return failure(argument.toString());
    const QJSValue returned = main.call({argument});
    if (returned.isError()) return failure(returned.toString());
    // Arrays and functions are objects to the engine as well, so they are refused by name; `[1]`
    // fails here, and so does null.
    if (!returned.isObject() || returned.isArray() || returned.isCallable())
        return failure(u"main must return an object, got "_s +
                       (returned.isUndefined() ? u"undefined"_s : returned.toString()));
    const QJSValue text = stringify.call({returned});
    // An object that contains itself ends here, since stringify throws on a cycle.
    if (text.isError()) return failure(text.toString());
    // stringify gives undefined, not an error, when for instance the object's toJSON returns
    // undefined.
    if (!text.isString()) return failure(u"the returned object cannot be written as JSON"_s);
    return text.toString().toUtf8();
}
