#!/usr/bin/env python3
"""What the bridge generator reads from SDK headers: the slots each interface's wrappers must
implement, and the headers it must refuse. Run as: test_generate_bridge.py SDK_DIR"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "plugin", "windows"))
import generate_bridge  # noqa: E402

SDK = None


def sdk_headers(sdk):
    headers = []
    for folder, _, files in os.walk(os.path.join(sdk, "licensedinterfaces")):
        for name in files:
            if name.endswith(".h"):
                headers.append(os.path.relpath(os.path.join(folder, name), sdk))
    return sorted(headers)


def read(text):
    """The model of one header with the given text."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "probe.h"), "w", encoding="utf-8") as handle:
            handle.write(text)
        return generate_bridge.read_model(folder, ["probe.h"])


class SdkSlots(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.model = generate_bridge.read_model(SDK, sdk_headers(SDK))
        cls.interfaces = {c.name: c for c in cls.model.interfaces}

    def labels(self, name):
        return [slot.label for slot in self.interfaces[name].slots]

    def test_slots_in_the_order_of_their_declarations(self):
        cases = [
            ("LinkInterface", ["establishLink", "terminateLink", "isLinked", "isEstablishLinkAbortable"]),
            ("SlewToInterface", ["startSlewTo", "isCompleteSlewTo", "endSlewTo"]),
            ("BasicStringInterface", ["operator=", "operator+="]),
            ("X2GUIEventInterface", ["uiEvent"]),
            ("DriverSlewsToParkPositionInterface", []),
        ]
        for name, methods in cases:
            with self.subTest(name):
                self.assertEqual(self.labels(name), ["%s::%s" % (name, m) for m in methods])

    def test_an_interface_implements_its_bases_slots_once_each(self):
        labels = self.labels("MountDriverInterface")
        self.assertEqual(len(labels), len(set(labels)))
        # The driver's own declarations stand for the bases' slots they override...
        self.assertIn("MountDriverInterface::deviceType", labels)
        self.assertNotIn("DriverRootInterface::deviceType", labels)
        # ...but the const isEstablishLinkAbortable is a slot of its own beside the link interface's.
        self.assertIn("MountDriverInterface::isEstablishLinkAbortable() const", labels)
        self.assertIn("MountDriverInterface::isEstablishLinkAbortable()", labels)
        hidden = [s for s in self.interfaces["MountDriverInterface"].slots if not s.method.const and
                  s.method.name == "isEstablishLinkAbortable"][0]
        self.assertEqual(hidden.method.cls.name, "LinkInterface")

    def test_overloads_are_told_apart_by_their_arguments(self):
        labels = self.labels("TheSkyXFacadeForDriversInterface")
        self.assertIn("TheSkyXFacadeForDriversInterface::localDateTime(int&, int&, int&, int&, int&, double&, int&) const",
                      labels)
        self.assertIn("TheSkyXFacadeForDriversInterface::localDateTime(char*, const int&) const", labels)

    def test_nested_enums_resolve_to_the_class_that_declares_them(self):
        cases = [
            ("MountDriverInterface", "deviceType", None, "DriverRootInterface::DeviceType"),
            ("OpenLoopMoveInterface", "startOpenLoopMove", 0, "MountDriverInterface::MoveDir"),
            ("SerXInterface", "open", 2, "SerXInterface::Parity"),
            ("SerialPortParams2Interface", "parity", None, "SerXInterface::Parity"),
        ]
        for name, method, parameter, enum in cases:
            with self.subTest(name=name, method=method):
                slot = [s for s in self.interfaces[name].slots if s.method.name == method][0]
                type_ = slot.method.result if parameter is None else slot.method.params[parameter].type
                self.assertEqual((type_.base, type_.kind), (enum, "enum"))

    def test_untyped_passes_are_marked_for_the_hand_written_code(self):
        specials = {(c.name, s.method.name): s.special for c in self.model.interfaces for s in c.slots if s.special}
        self.assertEqual(
            specials,
            {
                ("DriverRootInterface", "queryAbstraction"): "query",
                ("MountDriverInterface", "queryAbstraction"): "query",
                ("TheSkyXFacadeForDriversInterface", "doCommand"): "command",
            },
        )

    def test_only_interfaces_with_a_virtual_destructor_are_deleted_through_a_wrapper(self):
        self.assertFalse(self.interfaces["X2GUIEventInterface"].deletable)
        self.assertTrue(self.interfaces["MountDriverInterface"].deletable)
        self.assertNotIn("X2ModalUIUtil", self.interfaces)
        self.assertNotIn("X2MutexLocker", self.interfaces)

    def test_identifiers_map_names_to_their_interfaces(self):
        self.assertEqual(self.model.identifiers["HardwareInfoInterface"], "HardwareInfoInterface_Name")
        self.assertNotIn("MountDriverInterface", self.model.identifiers)
        self.assertNotIn("X2GUIExchangeInterface", self.model.identifiers)


class HeaderForms(unittest.TestCase):
    def test_forms_a_header_may_take(self):
        model = read(
            """
            /*! A comment with { braces } and a "quote". */
            #pragma once
            #define Shape_Name "com.example.Shape/1.0" \\
            // continued
            class Shape
            {
            public:
                enum Kind { ROUND, SQUARE = 3 };
                Shape() : kind(ROUND) {}
                virtual ~Shape() {}
                virtual int area(const Kind& k,
                                 double* out = NULL,   // a default on its own line
                                 const unsigned long n = 1000) const = 0;
                virtual bool round() { if (kind == ROUND) { return true; } return false; }
                int notASlot() { return 0; }
            private:
                Kind kind;
            };
            class Circle : public Shape
            {
            public:
                bool round() override { return true; }
                int area(const Kind&, double*, unsigned long) const { return 0; }
            };
            """
        )
        circle = {c.name: c for c in model.interfaces}["Circle"]
        self.assertEqual([s.label for s in circle.slots], ["Circle::round", "Circle::area"])
        self.assertEqual(
            circle.slots[1].method.signature(), "area(const Shape::Kind&, double*, unsigned long) const"
        )

    def test_refused_forms_name_their_place(self):
        cases = [
            ("class A { public: virtual ~A(); virtual Unknown f(); };", "the type Unknown is not bridged"),
            ("class A { public: virtual int f(int**); };", "is not bridged"),
            ("class A { public: virtual int f(void**); };", "is not bridged"),
            ("class A { protected: virtual int f(); };", "is not public"),
            ("class B { public: virtual ~B(); }; class A : private B {};", "is not public"),
            ("class B {}; class A : virtual public B {};", "virtual base"),
            ("template <class T> class A { public: virtual T f(); };", "templates"),
            ("class A { public: virtual int f(int n, A** peers); virtual int g(A** peers); };", "count"),
        ]
        for text, message in cases:
            with self.subTest(text):
                with self.assertRaises(generate_bridge.BridgeError) as raised:
                    read(text)
                self.assertIn(message, str(raised.exception))
                self.assertIn("probe.h", str(raised.exception))


if __name__ == "__main__":
    SDK = sys.argv.pop(1)
    unittest.main()
