#!/usr/bin/env python3
"""Build-time tool for the message catalogues.

check:    every catalogue holds exactly the schema's keys in the schema's order,
          no text is empty, and every template uses exactly its arguments.
generate: writes the AppLocalizations accessors (English defaults built in)
          and the C++ table of keys and routines from the schema.
"""
import argparse
import json
import os
import re
import sys

PLACEHOLDER = re.compile(r"\{([^{}]*)\}")
CATEGORIES = ("one", "few", "many", "other")
CPP_RESERVED = {"auto", "delete", "default", "new", "this", "union", "export",
                "register", "template", "typename", "operator", "friend"}


def load_ordered(path):
    def no_duplicates(pairs):
        seen = {}
        for k, v in pairs:
            if k in seen:
                raise ValueError(f"{path}: duplicate key {k!r}")
            seen[k] = v
        return seen
    with open(path, encoding="utf-8") as f:
        return json.load(f, object_pairs_hook=no_duplicates)


def load_schema(path):
    entries = load_ordered(path)["messages"]
    return [e if isinstance(e, dict) else {"key": e} for e in entries]


def template_errors(text, args, where, require_all):
    errors = []
    names = PLACEHOLDER.findall(text)
    stripped = PLACEHOLDER.sub("", text)
    if "{" in stripped or "}" in stripped:
        errors.append(f"{where}: unbalanced brace in {text!r}")
    for n in names:
        if n not in args:
            errors.append(f"{where}: unknown argument {{{n}}}")
    if require_all:
        for a in args:
            if names.count(a) != 1:
                errors.append(f"{where}: argument {{{a}}} used {names.count(a)} times, expected once")
    return errors


def check_catalogue(path, schema):
    errors = []
    try:
        cat = load_ordered(path)
    except (ValueError, OSError) as e:
        return [str(e)]
    base = os.path.basename(path)
    expected_name = base[len("messages_"):-len(".json")]
    if cat.get("localeName") != expected_name:
        errors.append(f"{base}: localeName {cat.get('localeName')!r}, expected {expected_name!r}")
    messages = cat.get("messages")
    if not isinstance(messages, dict):
        return errors + [f"{base}: no messages object"]
    keys = [e["key"] for e in schema]
    got = list(messages.keys())
    missing = [k for k in keys if k not in messages]
    extra = [k for k in got if k not in set(keys)]
    if missing:
        errors.append(f"{base}: missing keys {missing}")
    if extra:
        errors.append(f"{base}: keys not in the schema {extra}")
    if not missing and not extra and got != keys:
        first = next(i for i, (a, b) in enumerate(zip(got, keys)) if a != b)
        errors.append(f"{base}: key order differs from the schema at position {first + 1}: "
                      f"{got[first]!r} where {keys[first]!r} belongs")
    for e in schema:
        k = e["key"]
        if k not in messages:
            continue
        v = messages[k]
        where = f"{base}: {k}"
        args = [a["name"] for a in e.get("args", [])]
        if not args:
            if not isinstance(v, str) or v == "":
                errors.append(f"{where}: a simple message must be a non-empty text")
            continue
        if isinstance(v, str):
            if v == "":
                errors.append(f"{where}: empty template")
            errors += template_errors(v, args, where, require_all=True)
        elif isinstance(v, dict) and e.get("plural"):
            if "other" not in v:
                errors.append(f"{where}: plural message without an 'other' form")
            for cat_name, form in v.items():
                if cat_name not in CATEGORIES:
                    errors.append(f"{where}: unknown plural category {cat_name!r}")
                elif not isinstance(form, str) or form == "":
                    errors.append(f"{where}: empty {cat_name} form")
                else:
                    errors += template_errors(form, args, f"{where}.{cat_name}",
                                              require_all=(cat_name == "other"))
        else:
            errors.append(f"{where}: a parameterised message must be a template"
                          + (" or plural forms" if e.get("plural") else ""))
    return errors


def cpp_string(text):
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        else:
            out.append(ch)
    return 'QStringLiteral("' + "".join(out) + '")'


def cpp_template(text, arg_vars):
    """A C++ expression joining the template's pieces and argument variables."""
    parts = []
    pos = 0
    for m in PLACEHOLDER.finditer(text):
        if m.start() > pos:
            parts.append(cpp_string(text[pos:m.start()]))
        parts.append(arg_vars[m.group(1)])
        pos = m.end()
    if pos < len(text):
        parts.append(cpp_string(text[pos:]))
    if not parts:
        return "QString()"
    return "QString(" + " + ".join(parts) + ")"


def member_name(key):
    return key + "_" if key in CPP_RESERVED else key


def generate(schema, english, header_path, source_path):
    msgs = english["messages"]
    props, methods = [], []
    for e in schema:
        if not e.get("accessor"):
            continue
        k = e["key"]
        name = member_name(k)
        key_lit = cpp_string(k)
        args = e.get("args", [])
        if not args:
            props.append(f"    Q_PROPERTY(QString {k} READ {name} NOTIFY languageChanged)")
            methods.append(f"    QString {name}() const {{ return l10n::messageForKey({cpp_string(msgs[k])}, {key_lit}); }}")
            continue
        params, prelude, arg_vars = [], [], {}
        for a in args:
            if a["type"] == "int":
                params.append(f"int {a['name']}")
                var = f"{a['name']}Text"
                prelude.append(f"const QString {var} = l10n::countText({a['name']});")
                arg_vars[a["name"]] = var
            else:
                params.append(f"const QString &{a['name']}")
                arg_vars[a["name"]] = a["name"]
        arg_list = "{" + ", ".join(arg_vars[a["name"]] for a in args) + "}"
        sig = f"    Q_INVOKABLE QString {name}({', '.join(params)}) const"
        pre = " ".join(prelude) + (" " if prelude else "")
        if e.get("plural"):
            forms = msgs[k]
            count = args[0]["name"]
            body = (f"return l10n::pluralForKey({count}, {key_lit}, {arg_list}, "
                    f"{cpp_template(forms['one'], arg_vars)}, {cpp_template(forms['other'], arg_vars)});")
        else:
            body = f"return l10n::messageForKey({cpp_template(msgs[k], arg_vars)}, {key_lit}, {arg_list});"
        methods.append(f"{sig}\n    {{\n        {pre}{body}\n    }}")

    header = f"""// Generated by client/l10n/tools/l10n_gen.py from intl/schema.json and
// intl/messages_en.json. Do not edit: change the schema or the catalogue.
#pragma once

#include "l10n/intl/intl_lookup.h"
#include "l10n/locale.h"

#include <QObject>
#include <QString>

#include <memory>

// The text provider: one accessor per message key. Accessors read no state of
// their instance, so every instance gives the same text at the same moment.
// A no-argument accessor is a property that changes with the language; the
// others are invokable. C++ callers use the getters directly.
class AppLocalizations final : public QObject {{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLocalizations)
{chr(10).join(props)}

public:
    explicit AppLocalizations(QObject *parent = nullptr);
    ~AppLocalizations() override;

    // Chooses the catalogue for the locale, makes its name current, and tells
    // every instance that the language changed. Completes at once.
    static std::shared_ptr<AppLocalizations> load(const Locale &locale);
    // The instance of the last load; nullptr before the first one.
    static std::shared_ptr<AppLocalizations> current();

{chr(10).join(methods)}

Q_SIGNALS:
    // One signal for every property: emitted on each load.
    void languageChanged();
}};
"""
    keys = ",\n".join("        " + cpp_string(e["key"]) for e in schema)
    specs = []
    for e in schema:
        if "routine" not in e:
            continue
        arg_names = ", ".join(cpp_string(a["name"]) for a in e["args"])
        specs.append(f"        {{u\"{e['key']}\", u\"{e['routine']}\", {{{arg_names}}}, {'true' if e.get('plural') else 'false'}}}")
    source = f"""// Generated by client/l10n/tools/l10n_gen.py from intl/schema.json. Do not edit.
#include "l10n/message_schema.h"

#include <QHash>

const QStringList &messageKeys()
{{
    static const QStringList keys = {{
{keys}
    }};
    return keys;
}}

const QList<RoutineSpec> &routineSpecs()
{{
    static const QList<RoutineSpec> specs = {{
{(","+chr(10)).join(specs)}
    }};
    return specs;
}}

const RoutineSpec *routineSpec(const QString &key)
{{
    static const QHash<QString, const RoutineSpec *> byKey = [] {{
        QHash<QString, const RoutineSpec *> h;
        for (const RoutineSpec &s : routineSpecs())
            h.insert(s.key.toString(), &s);
        return h;
    }}();
    return byKey.value(key, nullptr);
}}
"""
    for path, text in ((header_path, header), (source_path, source)):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="cmd", required=True)
    c = sub.add_parser("check")
    c.add_argument("--schema", required=True)
    c.add_argument("--stamp", required=True)
    c.add_argument("catalogues", nargs="+")
    g = sub.add_parser("generate")
    g.add_argument("--schema", required=True)
    g.add_argument("--english", required=True)
    g.add_argument("--header", required=True)
    g.add_argument("--source", required=True)
    a = p.parse_args()
    schema = load_schema(a.schema)
    if a.cmd == "check":
        errors = []
        keys = [e["key"] for e in schema]
        if len(set(keys)) != len(keys):
            errors.append("schema: duplicate keys")
        for path in a.catalogues:
            errors += check_catalogue(path, schema)
        if errors:
            for e in errors:
                print("l10n check: " + e, file=sys.stderr)
            return 1
        with open(a.stamp, "w") as f:
            f.write("ok\n")
        return 0
    english = load_ordered(a.english)
    errors = check_catalogue(a.english, schema)
    if errors:
        for e in errors:
            print("l10n generate: " + e, file=sys.stderr)
        return 1
    generate(schema, english, a.header, a.source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
