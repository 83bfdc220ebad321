"""The mutants of the module's source: every small change of one operator,
constant or statement, each with a key that does not depend on line
numbers.

A key is five fields separated by tabs:

    FUNCTION  LINE TEXT  OCCURRENCE  SITE  OPERATOR

FUNCTION is the function the line is in ("frame_stack::push"), the name of
a table at file scope ("powers_of_ten"), or "" at file scope.  LINE TEXT
is the line without its indentation and its comment; OCCURRENCE counts
the lines of that text in that function, from 1.  SITE is the column of
the changed token in LINE TEXT, and OPERATOR says what was done
("< -> <=", "cond -> true", "17 -> 18", "delete").  Editing other lines
keeps the keys of a line; only an edit of the line itself changes them.

Only code is changed: not comments, string and character literals, the
help text, the %! tests (which are a comment), nor preprocessor lines.
The escape table of the string writer is not changed cell by cell: a test
checks the escape of every byte value instead.
"""

import re

# Tables whose cells are not mutated (see above).
SKIP_TABLES = {"escape"}

KEYWORDS = {
    "if", "else", "for", "while", "do", "switch", "case", "default",
    "return", "break", "continue", "goto", "sizeof", "new", "delete",
    "throw", "try", "catch", "template", "typename", "typedef", "using",
    "static", "const", "constexpr", "inline", "auto", "struct", "class",
    "enum", "union", "public", "private", "protected", "operator",
    "static_cast", "reinterpret_cast", "const_cast", "dynamic_cast",
}

# Words that begin a declaration, not an expression statement.
DECL_WORDS = {
    "static", "const", "constexpr", "auto", "typedef", "using", "template",
    "struct", "class", "enum", "union", "int", "char", "bool", "double",
    "float", "void", "unsigned", "signed", "long", "short", "return",
    "public", "private", "protected", "case", "default", "if", "for",
    "while", "else", "switch", "do", "friend", "virtual", "explicit",
}

TOKEN = re.compile(r"""
    (?P<num>0[xX][0-9a-fA-F]+[uUlL]*|\d+\.\d*(?:[eE][-+]?\d+)?[fFlL]?|\d+[eE][-+]?\d+|\d+[uUlL]*)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<op><<=|>>=|<=|>=|==|!=|&&|\|\||<<|>>|\+\+|--|->|\+=|-=|\*=|/=|%=|&=|\|=|\^=|::|[-+*/%<>=!&|^~?:;,.()\[\]{}])
  | (?P<lit>\x00+)
""", re.X)


def mask_source(text):
    """TEXT with every character that is not code replaced: comments and
    preprocessor lines by spaces, the contents of literals by NUL bytes
    (a literal stays one operand).  Newlines are kept."""
    out = list(text)
    n = len(text)
    i = 0
    line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line_start = True
            i += 1
            continue
        if line_start and c in " \t":
            i += 1
            continue
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out[i] = " "
                    i += 2
                    continue
                out[i] = " "
                i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out[i] = " "
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            for k in range(i, end):
                if out[k] != "\n":
                    out[k] = " "
            i = end
            continue
        m = re.match(r'R"([^(\s]*)\(', text[i:i + 20])
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + m.group(1) + '"'
            end = text.find(close, i + len(m.group(0)))
            end = n if end < 0 else end + len(close)
            for k in range(i, end):
                if out[k] != "\n":
                    out[k] = "\x00"
            i = end
            continue
        if c in "\"'":
            k = i + 1
            while k < n and text[k] != c:
                k += 2 if text[k] == "\\" else 1
            for j in range(i, min(k + 1, n)):
                out[j] = "\x00"
            i = k + 1
            continue
        i += 1
    return "".join(out)


def tokens(code):
    """(kind, text, column) of each token of one masked line."""
    return [(m.lastgroup, m.group(m.lastgroup), m.start())
            for m in TOKEN.finditer(code)]


class Line:
    def __init__(self, number, text, code):
        self.number = number          # from 1
        self.text = text              # as in the file, without "\n"
        self.code = code              # masked
        self.function = ""
        self.table = None            # the table being initialized
        self.indent = len(text) - len(text.lstrip())
        self.key_text = ""            # stripped, without the comment
        self.occurrence = 0


def key_text(line):
    """The line without indentation or trailing comment."""
    # The comment starts where the code mask is blank to the end of the
    # line but the text is not.
    text, code = line.text, line.code
    end = len(code.rstrip())
    return text[line.indent:end].strip() if end > line.indent else ""


def scopes(lines):
    """Set each line's function: the innermost function, or the table or
    class at file scope, at the line's first code character."""
    stack = []          # (kind, name) for each open brace
    head = []           # code since the last ; { } at this level
    for line in lines:
        first = True
        for col, ch in enumerate(line.code):
            if first and not ch.isspace():
                line.function, line.table = current(stack)
                first = False
            if ch == "{":
                stack.append(classify("".join(head), stack))
                head = []
            elif ch == "}":
                if stack:
                    stack.pop()
                head = []
            elif ch == ";":
                head = []
            else:
                head.append(ch)
        head.append("\n")
        if first:
            line.function, line.table = current(stack)


def current(stack):
    """The function name of the innermost scope of STACK, and the name of
    the table whose initializer is open there, or None."""
    names = []
    table = None
    for k, (kind, name) in enumerate(stack):
        if kind == "function":
            inits = [n for kd, n in stack[k + 1:] if kd == "init"]
            return "::".join(names + [name]), (inits[-1] if inits else None)
        if kind in ("class", "table"):
            names.append(name)
            table = name if kind == "table" else None
    return "::".join(names), table


def classify(head, stack):
    """The kind and name of the scope that a "{" after HEAD opens."""
    h = " ".join(head.replace("\x00", " ").split())
    if any(kind == "function" for kind, _ in stack):
        m = re.search(r"(\w+)\s*(?:\[[^\]]*\])*\s*=$", h)
        return ("init", m.group(1)) if m else ("block", "")
    m = re.search(r"\b(?:struct|class|union)\s+(\w+(?:<[^{]*?>)?)\s*(?::[^{]*)?$", h)
    if m and "(" not in h.split(m.group(0))[-1]:
        return ("class", m.group(1).replace(" ", ""))
    if re.search(r"\benum\b", h):
        return ("block", "")
    if h.endswith("="):
        m = re.search(r"(\w+)\s*(?:\[[^\]]*\])*\s*=$", h)
        return ("table", m.group(1) if m else "")
    m = re.search(r"\bDEFUN_DLD\s*\(\s*(\w+)", h)
    if m:
        return ("function", m.group(1))
    # A function: the name before the first "(" at the top.
    depth = 0
    for m in re.finditer(r"[()<>]|[A-Za-z_][\w:]*|\S", h):
        t = m.group(0)
        if t == "(" and depth == 0:
            before = re.findall(r"[A-Za-z_~][\w:~]*", h[:m.start()])
            if before:
                return ("function", before[-1])
            break
        if t == "<":
            depth += 1
        elif t == ">" and depth > 0:
            depth -= 1
    return ("block", "")


class Mutant:
    def __init__(self, key, changes):
        self.key = key
        self.changes = changes    # {line index: new text}

    def apply(self, lines):
        out = [l.text for l in lines]
        for i, t in self.changes.items():
            out[i] = t
        return "\n".join(out) + "\n"


def parse(text):
    masked = mask_source(text)
    tl = text.split("\n")
    ml = masked.split("\n")
    if tl and tl[-1] == "":
        tl, ml = tl[:-1], ml[:-1]
    lines = [Line(i + 1, t, m) for i, (t, m) in enumerate(zip(tl, ml))]
    scopes(lines)
    seen = {}
    for line in lines:
        line.key_text = key_text(line)
        k = (line.function, line.key_text)
        seen[k] = seen.get(k, 0) + 1
        line.occurrence = seen[k]
    return lines


COMPARE = {"<": ["<="], "<=": ["<"], ">": [">="], ">=": [">"],
           "==": ["!="], "!=": ["=="]}
OPERAND_END = {"num", "id", "lit"}


def replace(text, col, old, new):
    assert text[col:col + len(old)] == old, (text, col, old)
    return text[:col] + new + text[col + len(old):]


def constant(tok, delta):
    m = re.match(r"(0[xX])([0-9a-fA-F]+)([uUlL]*)$", tok)
    if m:
        v = int(m.group(2), 16) + delta
        if v < 0:
            return "-1" + m.group(3)
        digits = "%0*x" % (len(m.group(2)), v)
        if m.group(2) != m.group(2).lower():
            digits = digits.upper()
        return m.group(1) + digits + m.group(3)
    m = re.match(r"(\d+)([uUlL]*)$", tok)
    v = int(m.group(1)) + delta
    return ("-1" if v < 0 else str(v)) + m.group(2)


def mutants(lines):
    """Every mutant, in file order."""
    out = []
    code_lines = [i for i, l in enumerate(lines) if l.code.strip()]
    prev_code = {}
    for a, b in zip([None] + code_lines, code_lines):
        prev_code[b] = a
    for idx in code_lines:
        line = lines[idx]
        if line.table in SKIP_TABLES:
            continue
        toks = tokens(line.code)

        def key(col, op):
            return "\t".join([line.function, line.key_text, str(line.occurrence),
                              str(col - line.indent), op])

        for t, (kind, tok, col) in enumerate(toks):
            prev = toks[t - 1] if t > 0 else None
            nxt = toks[t + 1] if t + 1 < len(toks) else None
            if kind == "op" and tok in COMPARE:
                spaced = (col == 0 or line.code[col - 1] == " ") and \
                         line.code[col + len(tok):col + len(tok) + 1] == " "
                if tok in ("<", ">") and (not spaced or (prev and prev[1] in ("template", "operator"))):
                    continue
                for new in COMPARE[tok]:
                    out.append(Mutant(key(col, "%s -> %s" % (tok, new)),
                                      {idx: replace(line.text, col, tok, new)}))
            elif kind == "op" and tok in ("&&", "||"):
                new = "||" if tok == "&&" else "&&"
                out.append(Mutant(key(col, "%s -> %s" % (tok, new)),
                                  {idx: replace(line.text, col, tok, new)}))
            elif kind == "op" and tok in ("+", "-", "+=", "-="):
                if tok in ("+", "-"):
                    if not prev or not (prev[0] in OPERAND_END and prev[1] not in KEYWORDS
                                        or prev[1] in (")", "]", "++", "--")):
                        continue
                    if prev[1] in ("++", "--") and (t < 2 or toks[t - 2][0] not in OPERAND_END):
                        continue
                new = {"+": "-", "-": "+", "+=": "-=", "-=": "+="}[tok]
                out.append(Mutant(key(col, "%s -> %s" % (tok, new)),
                                  {idx: replace(line.text, col, tok, new)}))
            elif kind == "id" and tok in ("true", "false"):
                new = "false" if tok == "true" else "true"
                out.append(Mutant(key(col, "%s -> %s" % (tok, new)),
                                  {idx: replace(line.text, col, tok, new)}))
            elif kind == "num" and not re.search(r"[.]|^\d+[eE]", tok):
                if prev and prev[1] == "[" and nxt and nxt[1] == "]" and \
                   t >= 2 and toks[t - 2][0] == "id" and is_declarator(toks, t):
                    # The size in an array declaration: only its own
                    # initializer or the compiler notices.
                    continue
                for delta in (1, -1):
                    new = constant(tok, delta)
                    out.append(Mutant(key(col, "%s -> %s" % (tok, new)),
                                      {idx: replace(line.text, col, tok, new)}))
            elif kind == "id" and tok in ("if", "while", "for"):
                out.extend(forced(lines, idx, t, toks, key))

        m = deletion(lines, idx, prev_code.get(idx))
        if m:
            out.append(Mutant(key(line.indent, "delete"), {idx: m}))
    return out


def is_declarator(toks, t):
    """Token T, a number in [ ], is the size in an array declaration:
    "char text[32]", "std::uint64_t words[2]"."""
    return t >= 3 and toks[t - 3][0] == "id" and \
        toks[t - 3][1] not in ("return", "case", "sizeof", "new", "delete")


def forced(lines, idx, t, toks, key):
    """The condition of the if, while or for at token T of line IDX, forced
    true and forced false."""
    kind, tok, col = toks[t]
    # The opening parenthesis, after "constexpr" for an if.
    j = t + 1
    if j < len(toks) and toks[j][1] == "constexpr":
        j += 1
    if j >= len(toks) or toks[j][1] != "(":
        return []
    start = (idx, toks[j][2] + 1)
    # Walk the code from there to the matching ")", across lines.
    depth = 1
    li, ci = start
    semis = []
    while li < len(lines):
        code = lines[li].code
        while ci < len(code):
            ch = code[ci]
            if ch in "([":
                depth += 1
            elif ch in ")]":
                depth -= 1
                if depth == 0:
                    end = (li, ci)
                    break
            elif ch == ";" and depth == 1:
                semis.append((li, ci))
            ci += 1
        else:
            li += 1
            ci = 0
            continue
        break
    else:
        return []
    if tok == "for":
        if len(semis) != 2:
            return []
        start = (semis[0][0], semis[0][1] + 1)
        end = semis[1]
    # The condition's text between START and END.
    text = span_text(lines, start, end)
    if not text.strip():
        return []
    out = []
    for value in ("true", "false"):
        out.append(Mutant(key(col, "cond -> %s" % value),
                          put_span(lines, start, end, " " + value if tok == "for" else value)))
    return out


def span_text(lines, start, end):
    (l0, c0), (l1, c1) = start, end
    if l0 == l1:
        return lines[l0].text[c0:c1]
    parts = [lines[l0].text[c0:]] + [lines[k].text for k in range(l0 + 1, l1)] + \
            [lines[l1].text[:c1]]
    return "\n".join(parts)


def put_span(lines, start, end, new):
    """The lines from START to END with the text between them replaced by
    NEW on the first line; the other lines keep their place, emptied."""
    (l0, c0), (l1, c1) = start, end
    if l0 == l1:
        t = lines[l0].text
        return {l0: t[:c0] + new + t[c1:]}
    changes = {l0: lines[l0].text[:c0] + new}
    for k in range(l0 + 1, l1):
        changes[k] = ""
    changes[l1] = " " * c1 + lines[l1].text[c1:]
    return changes


def deletion(lines, idx, prev):
    """The line with its one statement replaced by an empty one, or None
    when it holds no whole expression statement (an append, an increment,
    an assignment, a call, break, continue, or a return without a value)."""
    line = lines[idx]
    code = line.code.rstrip()
    body = code.strip()
    if not body.endswith(";") or body.count(";") != 1:
        return None
    if prev is not None:
        p = lines[prev].code.rstrip()
        if not (p.endswith((";", "{", "}", ":")) or re.search(r"\belse$", p)
                or (p.endswith(")") and control_header_end(lines, prev))):
            return None
    # Balanced at the start and end of the line.
    if depth_of(body) != 0:
        return None
    if body in ("break;", "continue;", "return;"):
        ok = True
    else:
        flat = flatten(body)
        first = re.match(r"[A-Za-z_]\w*", flat.lstrip("*&+-"))
        if first and first.group(0) in DECL_WORDS:
            return None
        # An lvalue or callee chain, then a call, an assignment or an
        # increment.
        chain = r"(?:\*|\+\+|--)*[A-Za-z_][\w]*(?:<[^;]*?>)?(?:(?:\.|->|::)[A-Za-z_]\w*|\[\]|\(\))*(?:\+\+|--)?"
        ok = re.fullmatch(chain + r"\s*(?:\(\)|(?:=|\+=|-=|\*=|/=|%=|&=|\|=|\^=|<<=|>>=)\s*.+)?\s*;", flat) \
            or re.fullmatch(r"(?:\+\+|--)" + chain + r"\s*;", flat)
        # "T x;", "std::string s (t);" are declarations: a word after the chain.
        if ok and re.match(chain + r"\s+[A-Za-z_]", flat):
            ok = False
    if not ok:
        return None
    a = line.indent
    b = a + len(body)
    # Keep anything after the statement (its comment) in place.
    return line.text[:a] + ";" + " " * (len(body) - 1) + line.text[b:]


def control_header_end(lines, prev):
    """Line PREV ends a multi-line if, for or while header."""
    depth = 0
    k = prev
    while k >= 0:
        code = lines[k].code
        for ch in reversed(code):
            if ch == ")":
                depth += 1
            elif ch == "(":
                depth -= 1
        if depth <= 0:
            return re.match(r"\s*(?:else\s+)?(?:if|for|while)\b", code) is not None
        k -= 1
    return False


def depth_of(s):
    d = 0
    for ch in s:
        if ch in "([{":
            d += 1
        elif ch in ")]}":
            d -= 1
            if d < 0:
                return d
    return d


def flatten(s):
    """S with the contents of (), [] and literals removed."""
    s = re.sub("\x00+", "L", s)
    out = []
    depth = 0
    for ch in s:
        if ch in "([":
            if depth == 0:
                out.append(ch)
            depth += 1
        elif ch in ")]":
            depth -= 1
            if depth == 0:
                out.append(ch)
        elif depth == 0:
            out.append(ch)
    return re.sub(r"\s+", " ", "".join(out)).replace(" (", "(").replace(" [", "[")
