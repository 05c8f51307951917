#!/usr/bin/env python3
"""Generates the bridge between the Microsoft and the Itanium C++ ABI from the X2 SDK headers.

For every interface class of the given headers it writes both directions:
  - a face: a class in the Microsoft ABI implementing the interface, each slot forwarded
    through an extern "C" function to an object in the Itanium ABI;
  - an adapter: a class in the Itanium ABI implementing the interface, each slot forwarded
    through an extern "C" function to an object in the Microsoft ABI.

Outputs (in --out): bridge_slots.h (interface ids and the extern "C" functions of both sides),
bridge_faces.cpp (to be compiled in the Microsoft ABI) and bridge_adapters.cpp (Itanium ABI).

Usage: generate_bridge.py --sdk SDK_DIR --out OUT_DIR HEADER...
HEADER paths are relative to SDK_DIR (licensedinterfaces/...).
"""

import argparse
import os
import re
import sys


class BridgeError(Exception):
    pass


# ---------------------------------------------------------------------------
# Reading the headers


def strip_comments(text):
    """Blanks out comments, keeping line breaks and string literals."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            if j < 0:
                raise BridgeError("unterminated comment")
            out.append("\n" * text.count("\n", i, j))
            i = j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


DEFINE = re.compile(r"^\s*#\s*define\s+(\w+)\s+(.*)$")


def split_preprocessor(text):
    """Returns the text without preprocessor lines, and the macros those lines define."""
    macros = {}
    kept = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.lstrip().startswith("#"):
            directive = line
            while directive.endswith("\\") and i + 1 < len(lines):
                i += 1
                directive = directive[:-1] + lines[i]
                kept.append("")
            match = DEFINE.match(directive)
            if match:
                macros[match.group(1)] = match.group(2).strip()
            kept.append("")
        else:
            kept.append(line)
        i += 1
    return "\n".join(kept), macros


TOKEN = re.compile(
    r"""\s*(?:
        (?P<string>"(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*')
      | (?P<number>\.?\d[\w.]*)
      | (?P<identifier>[A-Za-z_]\w*)
      | (?P<punct>::|->|\+\+|--|<<=|>>=|<<|>>|<=|>=|==|!=|&&|\|\||\+=|-=|\*=|/=|%=|&=|\|=|\^=|[{}()\[\];:,<>=+\-*/%&|^!~?.])
    )""",
    re.VERBOSE,
)


class Token:
    def __init__(self, text, line):
        self.text = text
        self.line = line

    def __repr__(self):
        return self.text


def tokenize(text):
    tokens = []
    position = 0
    line = 1
    while True:
        match = TOKEN.match(text, position)
        if not match or match.end() == position:
            rest = text[position:]
            if rest.strip():
                line += text.count("\n", position, position + len(rest) - len(rest.lstrip()))
                raise BridgeError("line %d: cannot read %r" % (line, rest.strip()[:20]))
            return tokens
        start = match.start(match.lastgroup)
        line += text.count("\n", position, start)
        tokens.append(Token(match.group(match.lastgroup), line))
        line += text.count("\n", start, match.end())
        position = match.end()


# ---------------------------------------------------------------------------
# The model

BUILTIN_WORDS = {"void", "bool", "char", "short", "int", "long", "float", "double", "signed", "unsigned"}


class Type:
    """A parameter or return type: [const] base (*)* [&]."""

    def __init__(self, base, const, pointers, reference):
        self.base = base  # builtin words joined, or a resolved qualified name
        self.const = const  # const of the base
        self.pointers = pointers
        self.reference = reference
        self.kind = None  # set by resolve(): "builtin", "enum", "interface"

    def spelled(self):
        text = ("const " if self.const else "") + self.base + "*" * self.pointers
        return text + ("&" if self.reference else "")

    def key(self):
        # By-value top-level const does not change a signature.
        const = self.const and (self.pointers or self.reference)
        return Type(self.base, const, self.pointers, self.reference).spelled()

    def is_plain(self, base, pointers, reference=False, const=None):
        return (
            self.base == base
            and self.pointers == pointers
            and self.reference == reference
            and (const is None or self.const == const)
        )


class Param:
    def __init__(self, type_, name):
        self.type = type_
        self.name = name


class Method:
    def __init__(self, cls, name, result, params, const, virtual, line):
        self.cls = cls
        self.name = name
        self.result = result
        self.params = params
        self.const = const
        self.virtual = virtual
        self.line = line

    def key(self):
        return (self.name, tuple(p.type.key() for p in self.params), self.const)

    def signature(self):
        text = "%s(%s)" % (self.name, ", ".join(p.type.key() for p in self.params))
        return text + (" const" if self.const else "")


class Class:
    def __init__(self, name, header, line):
        self.name = name
        self.header = header
        self.line = line
        self.bases = []
        self.methods = []
        self.enums = set()
        self.virtual_destructor = False
        self.has_destructor = False

    def where(self):
        return "%s:%d" % (self.header, self.line)


# ---------------------------------------------------------------------------
# Parsing


class Parser:
    def __init__(self, tokens, header, model):
        self.tokens = tokens
        self.i = 0
        self.header = header
        self.model = model

    def peek(self, offset=0):
        j = self.i + offset
        return self.tokens[j].text if j < len(self.tokens) else None

    def take(self):
        token = self.tokens[self.i]
        self.i += 1
        return token

    def expect(self, text):
        token = self.take()
        if token.text != text:
            raise BridgeError("%s:%d: expected %r, found %r" % (self.header, token.line, text, token.text))
        return token

    def skip_balanced(self):
        """Skips from an opening bracket to its partner."""
        pairs = {"{": "}", "(": ")", "[": "]"}
        closing = [pairs[self.take().text]]
        while closing:
            if self.i >= len(self.tokens):
                raise BridgeError("%s: unbalanced %r" % (self.header, closing[-1]))
            text = self.take().text
            if text in pairs:
                closing.append(pairs[text])
            elif text == closing[-1]:
                closing.pop()

    def skip_statement(self):
        while self.peek() is not None and self.peek() != ";":
            if self.peek() in ("{", "(", "["):
                self.skip_balanced()
            else:
                self.i += 1
        if self.peek() == ";":
            self.i += 1

    def parse_file(self):
        while self.peek() is not None:
            text = self.peek()
            if text in ("class", "struct"):
                self.parse_class_or_declaration()
            elif text == "enum":
                self.model.global_enums.update(self.parse_enum())
            elif text == "extern" and self.peek(1) is not None and self.peek(1).startswith('"'):
                self.i += 2
                if self.peek() == "{":
                    self.i += 1  # the block's end is a lone '}' below
            elif text == "}":
                self.i += 1
            elif text == "template":
                raise BridgeError("%s:%d: templates are not bridged" % (self.header, self.tokens[self.i].line))
            else:
                self.skip_statement()

    def parse_enum(self):
        self.expect("enum")
        if self.peek() in ("class", "struct"):
            self.i += 1
        names = set()
        if self.peek() not in ("{", ":", ";"):
            names.add(self.take().text)
        while self.peek() not in ("{", ";"):
            self.i += 1
        if self.peek() == "{":
            self.skip_balanced()
        self.skip_statement()
        return names

    def parse_class_or_declaration(self):
        keyword = self.take().text
        name_token = self.take()
        if self.peek() == ";":
            self.i += 1
            return
        if self.peek() not in (":", "{"):
            self.i -= 2
            self.skip_statement()
            return
        cls = Class(name_token.text, self.header, name_token.line)
        if self.peek() == ":":
            self.i += 1
            while self.peek() != "{":
                access = "private" if keyword == "class" else "public"
                while self.peek() in ("public", "protected", "private", "virtual"):
                    word = self.take().text
                    if word == "virtual":
                        raise BridgeError("%s: virtual base classes are not bridged" % cls.where())
                    access = word
                base = self.parse_qualified_name()
                if access != "public":
                    raise BridgeError("%s: base %s is not public" % (cls.where(), base))
                cls.bases.append(base)
                if self.peek() == ",":
                    self.i += 1
        self.parse_class_body(cls, "private" if keyword == "class" else "public")
        if cls.name in self.model.classes:
            raise BridgeError("%s: %s is declared twice" % (cls.where(), cls.name))
        self.model.classes[cls.name] = cls
        self.model.order.append(cls.name)

    def parse_qualified_name(self):
        parts = [self.take().text]
        while self.peek() == "::":
            self.i += 1
            parts.append(self.take().text)
        return "::".join(parts)

    def parse_class_body(self, cls, access):
        self.expect("{")
        while self.peek() != "}":
            if self.peek() is None:
                raise BridgeError("%s: class %s is not closed" % (self.header, cls.name))
            if self.peek() in ("public", "protected", "private") and self.peek(1) == ":":
                access = self.take().text
                self.i += 1
            elif self.peek() == "enum":
                cls.enums.update(self.parse_enum())
            elif self.peek() in ("class", "struct", "union"):
                # A nested type: not bridged, and a slot using it is refused when its type is resolved.
                while self.peek() not in ("{", ";"):
                    self.i += 1
                if self.peek() == "{":
                    self.skip_balanced()
                self.skip_statement()
            elif self.peek() in ("friend", "typedef", "using", "static_assert"):
                self.skip_statement()
            elif self.peek() == "template":
                raise BridgeError("%s:%d: templates are not bridged" % (self.header, self.tokens[self.i].line))
            else:
                self.parse_member(cls, access)
        self.expect("}")
        self.expect(";")

    def parse_member(self, cls, access):
        start = self.i
        depth = 0
        # The declaration runs to ';' or to a body; a constructor's initialiser list comes before its body.
        while True:
            text = self.peek()
            if text is None:
                raise BridgeError("%s: class %s is not closed" % (self.header, cls.name))
            if text in ("(", "["):
                depth += 1
            elif text in (")", "]"):
                depth -= 1
            elif depth == 0 and text in (";", "{", "}"):
                break
            self.i += 1
        declaration = self.tokens[start : self.i]
        if self.peek() == "{":
            self.skip_balanced()
            if self.peek() == ";":
                self.i += 1
        elif self.peek() == ";":
            self.i += 1
        self.parse_declaration(cls, access, declaration)

    def parse_declaration(self, cls, access, tokens):
        texts = [t.text for t in tokens]
        if "(" not in texts:
            return  # a data member
        line = tokens[0].line
        open_paren = texts.index("(")
        head = texts[:open_paren]
        specifiers = {"virtual", "inline", "explicit", "static", "constexpr"}
        virtual = "virtual" in head
        if "static" in head:
            return
        head = [t for t in head if t not in specifiers]
        if not head:
            raise BridgeError("%s:%d: cannot read a member of %s" % (self.header, line, cls.name))
        if "operator" in head:
            at = head.index("operator")
            name = "operator" + "".join(head[at + 1 :])
            result_tokens = head[:at]
        elif len(head) >= 2 and head[-2] == "~":
            if head[-1] != cls.name:
                raise BridgeError("%s:%d: destructor of another class in %s" % (self.header, line, cls.name))
            cls.has_destructor = True
            cls.virtual_destructor = virtual
            return
        else:
            name = head[-1]
            result_tokens = head[:-1]
        if not result_tokens:
            return  # a constructor
        close = self.matching_paren(texts, open_paren)
        tail = texts[close + 1 :]
        const = bool(tail) and tail[0] == "const"
        if "override" in tail or "final" in tail:
            virtual = True
        if "=" in tail and tail[tail.index("=") + 1 : tail.index("=") + 2] == ["delete"]:
            return
        if not virtual and access != "public":
            return
        result = self.parse_type(result_tokens, cls, line, allow_name=False)[0]
        params = self.parse_params(tokens[open_paren + 1 : close], cls, line)
        method = Method(cls, name, result, params, const, virtual, line)
        method.access = access
        cls.methods.append(method)

    @staticmethod
    def matching_paren(texts, open_paren):
        depth = 0
        for j in range(open_paren, len(texts)):
            if texts[j] == "(":
                depth += 1
            elif texts[j] == ")":
                depth -= 1
                if depth == 0:
                    return j
        raise BridgeError("unbalanced parenthesis")

    def parse_params(self, tokens, cls, line):
        texts = [t.text for t in tokens]
        if not texts or texts == ["void"]:
            return []
        params = []
        current = []
        depth = 0
        for text in texts + [","]:
            if text in ("(", "[", "{", "<"):
                depth += 1
            elif text in (")", "]", "}", ">"):
                depth -= 1
            if text == "," and depth == 0:
                if "=" in current:
                    current = current[: current.index("=")]  # the default is the interface's, not ours
                type_, name = self.parse_type(current, cls, line, allow_name=True)
                params.append(Param(type_, name))
                current = []
            else:
                current.append(text)
        return params

    def parse_type(self, texts, cls, line, allow_name):
        where = "%s:%d" % (self.header, line)
        texts = list(texts)
        const = False
        while texts and texts[0] in ("const", "volatile"):
            if texts.pop(0) == "volatile":
                raise BridgeError("%s: volatile is not bridged" % where)
            const = True
        if not texts:
            raise BridgeError("%s: a type is missing" % where)
        if texts[0] in BUILTIN_WORDS:
            words = []
            while texts and texts[0] in BUILTIN_WORDS:
                words.append(texts.pop(0))
            base = " ".join(words)
            qualified = None
        else:
            parts = [texts.pop(0)]
            while texts[:1] == ["::"]:
                texts.pop(0)
                parts.append(texts.pop(0))
            base = None
            qualified = parts
        if texts[:1] == ["const"]:
            texts.pop(0)
            const = True
        pointers = 0
        reference = False
        while texts and texts[0] in ("*", "&", "const"):
            text = texts.pop(0)
            if text == "*":
                if reference:
                    raise BridgeError("%s: a pointer to a reference is not C++" % where)
                pointers += 1
            elif text == "&":
                reference = True
            # A const after '*' qualifies the pointer itself; it does not change what crosses.
        name = None
        if texts and allow_name and re.match(r"^[A-Za-z_]\w*$", texts[0]):
            name = texts.pop(0)
        if texts:
            raise BridgeError("%s: cannot read the type %r" % (where, " ".join(texts)))
        type_ = Type(base, const, pointers, reference)
        type_.unresolved = qualified
        type_.context = cls
        type_.where = where
        return type_, name


class Model:
    def __init__(self):
        self.classes = {}
        self.order = []
        self.global_enums = set()
        self.macros = {}
        self.headers = []

    # -- type resolution

    def enum_owner(self, cls, name):
        """The class of cls's hierarchy that declares the nested enum name, or None."""
        if name in cls.enums:
            return cls
        for base in cls.bases:
            owner = self.enum_owner(self.classes[base], name)
            if owner:
                return owner
        return None

    def resolve(self, type_):
        if type_.base is not None:
            type_.kind = "builtin"
            return
        parts = type_.unresolved
        where = type_.where
        if len(parts) == 1:
            name = parts[0]
            owner = self.enum_owner(type_.context, name)
            if owner:
                type_.base, type_.kind = "%s::%s" % (owner.name, name), "enum"
            elif name in self.global_enums:
                type_.base, type_.kind = name, "enum"
            elif name in self.classes and self.is_interface(self.classes[name]):
                type_.base, type_.kind = name, "interface"
            else:
                raise BridgeError("%s: the type %s is not bridged (neither builtin, enum nor interface)" % (where, name))
        elif len(parts) == 2 and parts[0] in self.classes:
            owner = self.enum_owner(self.classes[parts[0]], parts[1])
            if not owner:
                raise BridgeError("%s: %s is not an enum" % (where, "::".join(parts)))
            type_.base, type_.kind = "%s::%s" % (owner.name, parts[1]), "enum"
        else:
            raise BridgeError("%s: the type %s is not bridged" % (where, "::".join(parts)))

    # -- interfaces

    def is_interface(self, cls):
        if cls.virtual_destructor or any(m.virtual for m in cls.methods):
            return True
        return any(self.is_interface(self.classes[b]) for b in cls.bases if b in self.classes)

    def hierarchy(self, cls):
        """cls and its bases, depth first in declaration order; refuses a class met twice."""
        seen = []

        def visit(c):
            if c.name in seen:
                raise BridgeError("%s: %s reaches %s twice" % (cls.where(), cls.name, c.name))
            seen.append(c.name)
            for base in c.bases:
                if base not in self.classes:
                    raise BridgeError("%s: base %s of %s is not declared in the headers" % (c.where(), base, c.name))
                visit(self.classes[base])

        visit(cls)
        return [self.classes[n] for n in seen]

    def finish(self):
        for cls in self.classes.values():
            for method in cls.methods:
                for type_ in [method.result] + [p.type for p in method.params]:
                    self.resolve(type_)
        # A method without 'virtual' that matches a base's virtual one is virtual too.
        for name in self.order:
            cls = self.classes[name]
            for method in cls.methods:
                if not method.virtual:
                    for base in self.hierarchy(cls)[1:]:
                        if any(m.virtual and m.key() == method.key() for m in base.methods):
                            method.virtual = True
            for method in cls.methods:
                if method.virtual and method.access != "public":
                    raise BridgeError("%s:%d: %s::%s is not public" % (cls.header, method.line, cls.name, method.name))
        self.interfaces = [self.classes[n] for n in sorted(self.order) if self.is_interface(self.classes[n])]
        for cls in self.interfaces:
            destructors = [c for c in self.hierarchy(cls) if c.has_destructor]
            cls.deletable = any(c.virtual_destructor for c in destructors)
            cls.slots = self.slots_of(cls)
        self.identifiers = {}
        for cls in self.interfaces:
            macro = "%s_Name" % cls.name
            if macro in self.macros:
                self.identifiers[cls.name] = macro

    def slots_of(self, cls):
        """The distinct virtual functions of cls (its own and its bases'), each with the most
        derived class that declares it, which is the class to call it through."""
        slots = []
        keys = set()
        for c in self.hierarchy(cls):
            for method in c.methods:
                if method.virtual and method.key() not in keys:
                    keys.add(method.key())
                    slots.append(Slot(cls, method))
        names = {}
        for slot in slots:
            names.setdefault(slot.method.name, []).append(slot)
        operator_words = {"operator=": "assign", "operator+=": "append"}
        for name, group in names.items():
            if name.startswith("operator"):
                if name not in operator_words:
                    raise BridgeError("%s: %s::%s is not bridged" % (cls.where(), cls.name, name))
                word = operator_words[name]
            else:
                word = name
            for index, slot in enumerate(group):
                slot.word = word if len(group) == 1 else "%s_%d" % (word, index + 1)
                overloaded = len(group) > 1
                slot.label = "%s::%s" % (cls.name, slot.method.signature() if overloaded else name)
        for slot in slots:
            slot.check(self)
        return slots


class Slot:
    def __init__(self, interface, method):
        self.interface = interface
        self.method = method
        self.special = None

    def check(self, model):
        method = self.method
        where = "%s:%d: %s::%s" % (method.cls.header, method.line, method.cls.name, method.name)
        params = method.params
        types = [p.type.key() for p in params]
        if method.name == "queryAbstraction" and types == ["const char*", "void**"] and method.result.key() == "int":
            self.special = "query"
            return
        if (
            method.name == "doCommand"
            and types == ["const int&", "void*", "void*"]
            and method.result.key() == "int"
            and method.cls.name == "TheSkyXFacadeForDriversInterface"
        ):
            self.special = "command"
            return
        for index, param in enumerate(params):
            kind = crossing_kind(param.type)
            if kind == "array":
                count = params[index - 1].type if index else None
                if not count or count.base != "int" or count.pointers:
                    raise BridgeError("%s: an array of interfaces needs its count just before it" % where)
            elif kind is None:
                named = " " + param.name if param.name else ""
                raise BridgeError("%s: the parameter %s%s is not bridged" % (where, param.type.spelled(), named))
        if result_kind(method.result) is None:
            raise BridgeError("%s: the result %s is not bridged" % (where, method.result.spelled()))


def crossing_kind(type_):
    """How a parameter crosses: "plain" (the same bits on both sides), "interface" (wrapped for
    the call), "array" (an array of interface pointers, wrapped for the call), or None."""
    if type_.kind == "interface":
        if type_.pointers == 0 and type_.reference:
            return "interface"
        if type_.pointers == 1 and not type_.reference:
            return "interface"
        if type_.pointers == 2 and not type_.reference and not type_.const:
            return "array"
        return None
    if type_.base == "void" and type_.pointers == 0:
        return None
    if type_.base == "void" and type_.pointers > 1:
        return None  # untyped passes other than queryAbstraction's
    if type_.pointers > 1:
        return None
    return "plain"


def result_kind(type_):
    if type_.kind == "interface":
        if type_.pointers == 1 and not type_.reference:
            return "interface_pointer"
        if type_.pointers == 0 and type_.reference:
            return "interface_reference"
        return None
    if type_.base == "void" and type_.pointers == 0 and not type_.reference:
        return "void"
    if type_.reference or type_.pointers:
        return "pointer" if type_.pointers == 1 and not type_.reference else None
    return "value"


def read_model(sdk, headers):
    model = Model()
    for header in headers:
        path = os.path.join(sdk, header)
        with open(path, encoding="utf-8", errors="replace") as handle:
            text = handle.read()
        try:
            code, macros = split_preprocessor(strip_comments(text))
            model.macros.update(macros)
            Parser(tokenize(code), header, model).parse_file()
        except BridgeError as error:
            message = str(error)
            raise BridgeError(message if message.startswith(header) else "%s: %s" % (header, message))
        model.headers.append(header)
    model.finish()
    return model


# ---------------------------------------------------------------------------
# Writing the code

BANNER = "// Generated by plugin/windows/generate_bridge.py from the X2 SDK headers; do not edit.\n"


def c_type(type_):
    """The type of a parameter or result in the extern "C" functions."""
    kind = crossing_kind(type_) if type_.kind == "interface" else "plain"
    if kind == "interface":
        return "void*"
    if kind == "array":
        return "void**"
    return type_.key()


def c_result(type_):
    kind = result_kind(type_)
    return "void*" if kind in ("interface_pointer", "interface_reference") else type_.key()


def id_of(name):
    return "vork_bridge::id_%s" % name


def function_name(side, slot):
    return "vork_bridge_%s_%s_%s" % (side, slot.interface.name, slot.word)


def param_names(method):
    names = []
    for index, param in enumerate(method.params):
        name = param.name
        if not name or name in ("self", "target") or name in names:
            name = "arg%d" % index
        names.append(name)
    return names


def failure_value(type_):
    kind = result_kind(type_)
    if kind == "void":
        return None
    if kind in ("interface_pointer", "pointer"):
        return "nullptr"
    if kind == "interface_reference":
        return "self"
    if type_.base == "bool":
        return "false"
    if type_.kind == "enum":
        return "static_cast<%s>(0)" % type_.base
    if type_.base == "int":
        return "ERR_CMDFAILED"
    return "0"


def declaration_params(method, names):
    return ", ".join("%s %s" % (p.type.spelled(), n) for p, n in zip(method.params, names))


def c_params(method, names, with_self):
    parts = (["void* self"] if with_self else []) + ["void* target"]
    parts += ["%s %s" % (c_type(p.type), n) for p, n in zip(method.params, names)]
    return ", ".join(parts)


def wrap(text, indent, limit=120):
    """Breaks a line that is too long at the commas of its first call whose arguments fit,
    aligned after the parenthesis or, where that is too far right, indented under the line."""
    if len(indent) + len(text) <= limit:
        return indent + text
    for position, char in enumerate(text):
        if char != "(":
            continue
        close = matching_bracket(text, position)
        if close is None:
            continue
        pieces = [p.strip() for p in split_top_level(text[position + 1 : close])]
        if not pieces[0]:
            continue
        pieces[-1] += text[close:]
        pieces = [p + "," for p in pieces[:-1]] + pieces[-1:]
        head = indent + text[: position + 1]
        forms = ((head, len(head)), (None, len(indent) + 4)) if len(pieces) > 1 else ((None, len(indent) + 4),)
        for first_line, column in forms:
            if column + max(len(p) for p in pieces) > limit:
                continue
            lines = [head] if first_line is None else []
            current = first_line if first_line is not None else None
            for piece in pieces:
                if current is None:
                    current = " " * column + piece
                elif len(current) + 1 + len(piece) <= limit and not current.endswith("("):
                    current += " " + piece
                elif current.endswith("("):
                    current += piece
                else:
                    lines.append(current)
                    current = " " * column + piece
            lines.append(current)
            return "\n".join(lines)
    return indent + text


def matching_bracket(text, position):
    depth = 0
    for index in range(position, len(text)):
        if text[index] in "([{":
            depth += 1
        elif text[index] in ")]}":
            depth -= 1
            if depth == 0:
                return index
    return None


def split_top_level(text):
    """Splits a call's arguments at their top-level commas."""
    pieces = []
    depth = 0
    current = ""
    for char in text:
        if char in "([{":
            depth += 1
        elif char in ")]}":
            depth -= 1
        if char == "," and depth == 0:
            pieces.append(current)
            current = ""
        else:
            current += char
    pieces.append(current)
    return pieces


class Writer:
    def __init__(self):
        self.lines = []

    def line(self, text=""):
        self.lines.append(text)

    def block(self, text):
        self.lines.extend(text.split("\n"))

    def text(self):
        return "\n".join(self.lines) + "\n"


def write_includes(writer, model):
    # The SDK's x2guiinterface.h needs NULL without including what defines it.
    writer.line("#include <cstddef>")
    writer.line()
    for header in model.headers:
        writer.line('#include "%s"' % header)


def write_slots_header(model):
    w = Writer()
    w.line(BANNER.rstrip())
    w.line("// The interfaces of the SDK headers, and the extern \"C\" functions between the two ABIs.")
    w.line("#ifndef VORK_BRIDGE_SLOTS_H")
    w.line("#define VORK_BRIDGE_SLOTS_H")
    w.line()
    write_includes(w, model)
    w.line()
    w.line("namespace vork_bridge")
    w.line("{")
    w.line("enum InterfaceId : int")
    w.line("{")
    for cls in model.interfaces:
        w.line("    id_%s," % cls.name)
    w.line("    interface_count")
    w.line("};")
    w.line("constexpr int slot_count = %d;" % sum(len(c.slots) for c in model.interfaces))
    w.line("} // namespace vork_bridge")
    w.line()
    w.line('extern "C"')
    w.line("{")
    first = True
    for cls in model.interfaces:
        if not cls.slots:
            continue
        if not first:
            w.line()
        first = False
        w.line("    // %s: calls of an Itanium-ABI object, then of a Microsoft-ABI one" % cls.name)
        for slot in cls.slots:
            names = param_names(slot.method)
            text = "%s %s(%s) noexcept;" % (
                c_result(slot.method.result),
                function_name("itanium", slot),
                c_params(slot.method, names, True),
            )
            w.line(wrap(text, "    "))
        for slot in cls.slots:
            names = param_names(slot.method)
            text = "%s %s(%s);" % (
                c_result(slot.method.result),
                function_name("microsoft", slot),
                c_params(slot.method, names, False),
            )
            w.line(wrap(text, "    "))
    w.line("}")
    w.line()
    w.line("#endif")
    return w.text()




def write_private_part(w, cls):
    w.line()
    w.line("private:")
    body = "return const_cast<%s*>(static_cast<const %s*>(this));" % (cls.name, cls.name)
    write_method(w, "void* self() const", body)
    if cls.slots:
        w.line()
        w.line("    void* target;")
    w.line("};")


def override_head(slot, names):
    method = slot.method
    text = "%s %s(%s)" % (method.result.spelled(), method.name, declaration_params(method, names))
    return text + (" const" if method.const else "") + " override"


def argument_to_c(param, name):
    """How the wrapper side hands its own argument to the extern "C" function."""
    kind = crossing_kind(param.type)
    if kind == "interface":
        return const_void(param, "&" + name if param.type.reference else name)
    if kind == "array":
        return "reinterpret_cast<void**>(%s)" % name
    return name


def write_faces(model):
    w = Writer()
    w.line(BANNER.rstrip())
    w.line("// Faces: classes in the Microsoft ABI whose slots call the Itanium side, and the calls of")
    w.line("// objects in the Microsoft ABI that the Itanium side makes. Compiled in the Microsoft ABI.")
    w.line('#include "bridge_slots.h"')
    w.line('#include "plugin/windows/bridge_boundary.h"')
    w.line()
    w.line("#include <new>")
    w.line()
    w.line("namespace")
    w.line("{")
    for index, cls in enumerate(model.interfaces):
        if index:
            w.line()
        face = "%sFace" % cls.name
        w.line("class %s final : public %s" % (face, cls.name))
        w.line("{")
        w.line("public:")
        if cls.slots:
            w.line("    explicit %s(void* target) : target(target) {}" % face)
        else:
            w.line("    explicit %s(void*) {}" % face)
        override = " override" if cls.deletable else ""
        write_method(w, "~%s()%s" % (face, override), "vork_bridge_face_gone(self());")
        for slot in cls.slots:
            names = param_names(slot.method)
            args = ", ".join(["self()", "target"] + [argument_to_c(p, n) for p, n in zip(slot.method.params, names)])
            call = "%s(%s)" % (function_name("itanium", slot), args)
            kind = result_kind(slot.method.result)
            if kind == "void":
                body = "%s;" % call
            elif kind == "interface_pointer":
                body = "return static_cast<%s*>(%s);" % (slot.method.result.base, call)
            elif kind == "interface_reference":
                body = "return *static_cast<%s*>(%s);" % (slot.method.result.base, call)
            else:
                body = "return %s;" % call
            write_method(w, override_head(slot, names), body)
        write_private_part(w, cls)
    w.line()
    w.block(FACE_TEMPLATES)
    w.line("} // namespace")
    w.line()
    w.line('extern "C"')
    w.line("{")
    first = True
    for cls in model.interfaces:
        for slot in cls.slots:
            if not first:
                w.line()
            first = False
            method = slot.method
            names = param_names(method)
            head = "%s %s(%s)" % (c_result(method.result), function_name("microsoft", slot), c_params(method, names, False))
            args = []
            for param, name in zip(method.params, names):
                kind = crossing_kind(param.type) if slot.special is None else "plain"
                if kind == "interface" and param.type.reference:
                    args.append("*static_cast<%s*>(%s)" % (param.type.base, name))
                elif kind == "interface":
                    args.append("static_cast<%s*>(%s)" % (param.type.base, name))
                elif kind == "array":
                    args.append("reinterpret_cast<%s**>(%s)" % (param.type.base, name))
                else:
                    args.append(name)
            call = "%s->%s(%s)" % (target_cast(slot), method.name, ", ".join(args))
            kind = result_kind(method.result)
            if kind == "void":
                body = "%s;" % call
            elif kind == "interface_reference":
                body = "return &%s;" % call
            else:
                body = "return %s;" % call
            w.line(wrap(head, "    "))
            w.line("    {")
            w.line(wrap(body, "        "))
            w.line("    }")
    if not first:
        w.line()
    write_switch(
        w,
        "void* vork_bridge_new_face(int id, void* target)",
        model.interfaces,
        lambda c: "return newFace<%sFace, %s>(target);" % (c.name, c.name),
        "return nullptr;",
    )
    w.line()
    write_switch(
        w,
        "void vork_bridge_delete_face(int id, void* face)",
        model.interfaces,
        lambda c: "return deleteFace<%sFace, %s>(face);" % (c.name, c.name),
        None,
    )
    w.line()
    write_switch(
        w,
        "void vork_bridge_delete_microsoft(int id, void* object)",
        [c for c in model.interfaces if c.deletable],
        lambda c: "delete static_cast<%s*>(object);\n            return;" % c.name,
        None,
    )
    w.line("}")
    return w.text()


FACE_TEMPLATES = """template <typename Face, typename Interface> void* newFace(void* target)
{
    return static_cast<Interface*>(new (std::nothrow) Face(target));
}

template <typename Face, typename Interface> void deleteFace(void* face)
{
    delete static_cast<Face*>(static_cast<Interface*>(face));
}"""

ADAPTER_TEMPLATES = """template <typename Adapter, typename Interface> void* newAdapter(void* target)
{
    return static_cast<Interface*>(new Adapter(target));
}

template <typename Adapter, typename Interface> void deleteAdapter(void* adapter)
{
    delete static_cast<Adapter*>(static_cast<Interface*>(adapter));
}

template <typename Interface> void deleteObject(void* object)
{
    delete static_cast<Interface*>(object);
}"""


def write_switch(w, head, classes, case_body, after):
    w.line("    " + head)
    w.line("    {")
    if classes:
        w.line("        switch (id)")
        w.line("        {")
        for cls in classes:
            w.line("        case %s:" % id_of(cls.name))
            for line in case_body(cls).split("\n"):
                w.line(wrap(line.strip(), "            "))
        w.line("        }")
    else:
        w.line("        (void)id;")
    if after:
        w.line("        " + after)
    w.line("    }")


def write_method(w, head, body, extra=None):
    """A member function: on one line when it fits, as the repository's format puts it."""
    statements = ([extra] if extra else []) + [body]
    one_line = "    %s { %s }" % (head, " ".join(statements))
    if len(one_line) <= 120 and not extra:
        w.line(one_line)
        return
    w.line(wrap(head, "    "))
    w.line("    {")
    for statement in statements:
        w.line(wrap(statement, "        "))
    w.line("    }")


def target_cast(slot):
    """The target seen as the class that declares the slot (a base may be hidden by the interface's overload)."""
    method = slot.method
    const = "const " if method.const else ""
    interface = slot.interface.name
    cast = "static_cast<%s%s*>(target)" % (const, interface)
    if method.cls.name != interface:
        cast = "static_cast<%s%s*>(%s)" % (const, method.cls.name, cast)
    return cast


def write_adapters(model):
    w = Writer()
    w.line(BANNER.rstrip())
    w.line("// Adapters: classes in the Itanium ABI whose slots call the Microsoft ABI side, and the calls of")
    w.line("// objects in the Itanium ABI that the Microsoft ABI side makes. Compiled in the Itanium ABI.")
    w.line('#include "bridge_slots.h"')
    w.line('#include "plugin/windows/bridge.h"')
    w.line('#include "plugin/windows/bridge_boundary.h"')
    w.line()
    w.line('#include "licensedinterfaces/sberrorx.h"')
    w.line()
    w.line("using vork::bridge::Abi;")
    w.line()
    w.line("namespace")
    w.line("{")
    slot_base = 0
    for index, cls in enumerate(model.interfaces):
        if index:
            w.line()
        adapter = "%sAdapter" % cls.name
        w.line("class %s final : public %s" % (adapter, cls.name))
        w.line("{")
        w.line("public:")
        note = "vork::bridge::noteAdapted(%s);" % id_of(cls.name)
        if cls.slots:
            write_method(w, "explicit %s(void* target) : target(target)" % adapter, note)
        else:
            write_method(w, "explicit %s(void*)" % adapter, note)
        override = " override" if cls.deletable else ""
        write_method(w, "~%s()%s" % (adapter, override), "vork::bridge::wrapperGone(self());")
        for number, slot in enumerate(cls.slots):
            write_adapter_slot(w, slot, slot_base + number)
        write_private_part(w, cls)
        slot_base += len(cls.slots)
    w.line()
    w.block(ADAPTER_TEMPLATES)
    for cls in model.interfaces:
        if cls.slots:
            w.line()
            w.line("const char* const %sSlots[] = {" % lower_first(cls.name))
            for slot in cls.slots:
                w.line('    "%s",' % slot.label)
            w.line("};")
    w.line("} // namespace")
    w.line()
    w.line("namespace vork::bridge")
    w.line("{")
    w.line("const InterfaceInfo interfaces[vork_bridge::interface_count] = {")
    slot_base = 0
    for cls in model.interfaces:
        identifier = model.identifiers.get(cls.name, "nullptr")
        slots = "%sSlots" % lower_first(cls.name) if cls.slots else "nullptr"
        w.line("    {")
        w.line("        %s," % identifier)
        w.line("        %s," % slots)
        w.line("        %d," % len(cls.slots))
        w.line("        %d," % slot_base)
        w.line("        newAdapter<%sAdapter, %s>," % (cls.name, cls.name))
        w.line("        deleteAdapter<%sAdapter, %s>," % (cls.name, cls.name))
        w.line("        %s," % ("deleteObject<%s>" % cls.name if cls.deletable else "nullptr"))
        w.line("    },")
        slot_base += len(cls.slots)
    w.line("};")
    w.line("} // namespace vork::bridge")
    w.line()
    w.line('extern "C"')
    w.line("{")
    first = True
    for cls in model.interfaces:
        for slot in cls.slots:
            if not first:
                w.line()
            first = False
            write_itanium_forwarder(w, slot)
    w.line("}")
    return w.text()


def lower_first(name):
    return name[0].lower() + name[1:]


def write_adapter_slot(w, slot, number):
    method = slot.method
    names = param_names(method)
    head = override_head(slot, names)
    statements = ["vork::bridge::noteCall(%d);" % number]
    microsoft = function_name("microsoft", slot)
    if slot.special == "query":
        call = "vork::bridge::crossQueryAbstraction(Abi::microsoft, %s, target, self(), %s)" % (microsoft, ", ".join(names))
        statements.append("return %s;" % call)
    elif slot.special == "command":
        call = "vork::bridge::crossDoCommand(Abi::microsoft, %s, target, %s)" % (microsoft, ", ".join(names))
        statements.append("return %s;" % call)
    else:
        args = ["target"]
        for param, name in zip(method.params, names):
            kind = crossing_kind(param.type)
            if kind == "interface":
                crossing = "%sCrossing" % name
                pointer = "&%s" % name if param.type.reference else name
                statements.append(
                    "const vork::bridge::Crossing %s(Abi::microsoft, %s, %s);"
                    % (crossing, id_of(param.type.base), const_void(param, pointer))
                )
                args.append("%s.pointer()" % crossing)
            elif kind == "array":
                crossing = "%sCrossing" % name
                count = names[method.params.index(param) - 1]
                statements.append(
                    "const vork::bridge::ArrayCrossing %s(Abi::microsoft, %s, %s, reinterpret_cast<void**>(%s));"
                    % (crossing, id_of(param.type.base), count, name)
                )
                args.append("%s.pointers()" % crossing)
            else:
                args.append(name)
        call = "%s(%s)" % (microsoft, ", ".join(args))
        kind = result_kind(method.result)
        if kind == "void":
            statements.append("%s;" % call)
        elif kind == "interface_pointer":
            statements.append(
                "return static_cast<%s*>(vork::bridge::bringOwnedBy(Abi::itanium, %s, %s, self()));"
                % (method.result.base, id_of(method.result.base), call)
            )
        elif kind == "interface_reference":
            statements.append(
                "return *static_cast<%s*>(vork::bridge::bringReturned(Abi::itanium, %s, %s, target, self()));"
                % (method.result.base, id_of(method.result.base), call)
            )
        else:
            statements.append("return %s;" % call)
    w.line(wrap(head, "    "))
    w.line("    {")
    for statement in statements:
        w.line(wrap(statement, "        "))
    w.line("    }")


def const_void(param, pointer):
    """An interface argument as the untyped pointer the bridge passes."""
    if param.type.const:
        return "const_cast<%s*>(%s)" % (param.type.base, pointer)
    return pointer


def write_itanium_forwarder(w, slot):
    method = slot.method
    names = param_names(method)
    kind = result_kind(method.result)
    needs_self = slot.special == "query" or kind in ("interface_pointer", "interface_reference")
    params = c_params(method, names, True)
    if not needs_self:
        params = params.replace("void* self, ", "void*, ", 1)
    head = "%s %s(%s) noexcept" % (c_result(method.result), function_name("itanium", slot), params)
    statements = []
    interface = slot.interface.name
    if slot.special == "query":
        lambda_ = "[](void* object, const char* name, void** found) { return static_cast<%s*>(object)->queryAbstraction(name, found); }" % interface
        statements.append(
            "return vork::bridge::crossQueryAbstraction(Abi::itanium, %s, target, self, %s);" % (lambda_, ", ".join(names))
        )
    elif slot.special == "command":
        lambda_ = (
            "[](void* object, const int& command, void* in, void* out) "
            "{ return static_cast<const %s*>(object)->doCommand(command, in, out); }" % interface
        )
        statements.append(
            "return vork::bridge::crossDoCommand(Abi::itanium, %s, target, %s);" % (lambda_, ", ".join(names))
        )
    else:
        args = []
        for param, name in zip(method.params, names):
            crossing = crossing_kind(param.type)
            if crossing == "interface":
                statements.append(
                    "const vork::bridge::Crossing %sCrossing(Abi::itanium, %s, %s);" % (name, id_of(param.type.base), name)
                )
                cast = "static_cast<%s*>(%sCrossing.pointer())" % (param.type.base, name)
                args.append("*" + cast if param.type.reference else cast)
            elif crossing == "array":
                count = names[method.params.index(param) - 1]
                statements.append(
                    "const vork::bridge::ArrayCrossing %sCrossing(Abi::itanium, %s, %s, %s);"
                    % (name, id_of(param.type.base), count, name)
                )
                args.append("reinterpret_cast<%s**>(%sCrossing.pointers())" % (param.type.base, name))
            else:
                args.append(name)
        call = "%s->%s(%s)" % (target_cast(slot), method.name, ", ".join(args))
        if kind == "void":
            statements.append("%s;" % call)
        elif kind == "interface_pointer":
            statements.append(
                "return vork::bridge::bringOwnedBy(Abi::microsoft, %s, %s, self);" % (id_of(method.result.base), call)
            )
        elif kind == "interface_reference":
            statements.append(
                "return vork::bridge::bringReturned(Abi::microsoft, %s, &%s, target, self);"
                % (id_of(method.result.base), call)
            )
        else:
            statements.append("return %s;" % call)
    w.line(wrap(head, "    "))
    w.line("    {")
    w.line("        try")
    w.line("        {")
    for statement in statements:
        w.line(wrap(statement, "            "))
    w.line("        }")
    w.line("        catch (...)")
    w.line("        {")
    failure = failure_value(method.result)
    if failure:
        w.line("            return %s;" % failure)
    w.line("        }")
    w.line("    }")


def write(path, text):
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sdk", required=True, help="the X2 SDK folder (holding licensedinterfaces/)")
    parser.add_argument("--out", required=True, help="the folder to write the generated files to")
    parser.add_argument("headers", nargs="+", help="the headers to bridge, relative to --sdk")
    args = parser.parse_args()
    try:
        model = read_model(args.sdk, args.headers)
    except (BridgeError, OSError) as error:
        sys.stderr.write("generate_bridge.py: %s\n" % error)
        return 1
    os.makedirs(args.out, exist_ok=True)
    write(os.path.join(args.out, "bridge_slots.h"), write_slots_header(model))
    write(os.path.join(args.out, "bridge_faces.cpp"), write_faces(model))
    write(os.path.join(args.out, "bridge_adapters.cpp"), write_adapters(model))
    return 0


if __name__ == "__main__":
    sys.exit(main())
