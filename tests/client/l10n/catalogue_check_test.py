"""The build-time catalogue check rejects every kind of drift from the schema.

Run by CTest as: python3 catalogue_check_test.py <l10n_gen.py> <schema.json> <messages_en.json>
"""
import collections
import copy
import importlib.util
import json
import os
import sys
import tempfile
import unittest

TOOL, SCHEMA, ENGLISH = sys.argv[1:4]
del sys.argv[1:4]

spec = importlib.util.spec_from_file_location("l10n_gen", TOOL)
l10n_gen = importlib.util.module_from_spec(spec)
spec.loader.exec_module(l10n_gen)


class CatalogueCheckTest(unittest.TestCase):
    def setUp(self):
        self.schema = l10n_gen.load_schema(SCHEMA)
        with open(ENGLISH, encoding="utf-8") as f:
            self.english = json.load(f, object_pairs_hook=collections.OrderedDict)
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def errors_for(self, catalogue, name="messages_xx.json"):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(catalogue, f, ensure_ascii=False)
        return l10n_gen.check_catalogue(path, self.schema)

    def variant(self, change):
        cat = copy.deepcopy(self.english)
        cat["localeName"] = "xx"
        change(cat["messages"])
        return cat

    def test_english_catalogue_passes(self):
        self.assertEqual(l10n_gen.check_catalogue(ENGLISH, self.schema), [])

    def test_rejected_drifts(self):
        def reorder(m):
            items = list(m.items())
            items[0], items[1] = items[1], items[0]
            m.clear()
            m.update(items)

        def rename_arg(m):
            m["amountDue"] = "Due {sum}"

        cases = {
            "missing key": (lambda m: m.pop("pasteFromClipboard"), "missing keys"),
            "extra key": (lambda m: m.__setitem__("surplus", "x"), "not in the schema"),
            "changed order": (reorder, "order differs"),
            "renamed argument": (rename_arg, "unknown argument"),
            "dropped argument": (lambda m: m.__setitem__("smartSwitchNotify", "Switched to {to}"),
                                 "{from} used 0 times"),
            "doubled argument": (lambda m: m.__setitem__("autoVia", "{node} via {node}"), "used 2 times"),
            "empty text": (lambda m: m.__setitem__("about", ""), "non-empty text"),
            "template as a number": (lambda m: m.__setitem__("about", 3), "non-empty text"),
            "plural without other": (lambda m: m.__setitem__("minutesAgo", {"one": "1 minute ago"}),
                                     "without an 'other' form"),
            "unknown plural category": (lambda m: m.__setitem__("daysAgo", {"zero": "x", "other": "{count}"}),
                                        "unknown plural category"),
            "plural forms where none are allowed": (lambda m: m.__setitem__("urlTip", {"other": "{label}"}),
                                                    "must be a template"),
            "stray brace": (lambda m: m.__setitem__("nullTip", "No {item yet"), "brace"),
        }
        for name, (change, expected) in cases.items():
            with self.subTest(name):
                errors = self.errors_for(self.variant(change))
                self.assertTrue(any(expected in e for e in errors), errors)

    def test_locale_name_must_match_the_file(self):
        cat = copy.deepcopy(self.english)
        errors = self.errors_for(cat, "messages_zh_TW.json")
        self.assertTrue(any("localeName" in e for e in errors), errors)

    def test_duplicate_key_is_rejected(self):
        path = os.path.join(self.dir.name, "messages_xx.json")
        with open(path, "w", encoding="utf-8") as f:
            f.write('{"localeName": "xx", "messages": {"about": "a", "about": "b"}}')
        errors = l10n_gen.check_catalogue(path, self.schema)
        self.assertTrue(any("duplicate key" in e for e in errors), errors)


if __name__ == "__main__":
    unittest.main()
