#include "import/vrml_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "base/status.h"
#include "import/vrml_shapes.h"

namespace import {

namespace {

// Nesting deeper than this is skipped as a whole (with a warning). Parsing,
// walking and freeing use heap stacks, so the bound only caps memory: about
// 300 bytes a level, 300 MB at the bound.
constexpr size_t kMaxDepth = 1000000;
// Node visits while walking the scene; USE can make the tree exponentially large.
constexpr long kMaxVisits = 1L << 22;
// Points times the transforms applied to them while walking (deep USE chains
// over large point lists would otherwise take hours).
constexpr double kMaxTransformWork = 4e8;
// What PROTO instances may copy, in values (a node counts 8, a number or a
// string 1): nested PROTOs can grow exponentially. 8M values are about 64 MB.
constexpr long kMaxProtoCopies = 1L << 23;
// Nesting of a PROTO body that is copied with its IS fields filled in.
constexpr int kMaxProtoCopyDepth = 1000;
// Inline files: nesting, and distinct files read in one import.
constexpr int kMaxInlineDepth = 16;
constexpr size_t kMaxInlineFiles = 256;
constexpr size_t kMaxWarnings = 50;

enum class Tok { kWord, kString, kOpenBrace, kCloseBrace, kOpenBracket, kCloseBracket, kEnd };

struct Token {
  Tok kind = Tok::kEnd;
  std::string_view text;  // a word, or a string's contents with escapes still in
  size_t offset = 0;      // where the token starts in the text
};

// Line and column (both from 1, columns in bytes) of offsets in a text. A line
// ends at "\n", "\r\n" or a lone "\r". The line starts are found on first use.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text) : text_(text) {}

  base::Where at(size_t offset) const {
    if (starts_.empty()) {
      starts_.push_back(0);
      for (size_t i = 0; i < text_.size(); ++i) {
        const bool cr = text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n');
        if (text_[i] == '\n' || cr) starts_.push_back(i + 1);
      }
    }
    const size_t line = size_t(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
    return base::Where::at_line(int(line), int(offset - starts_[line - 1] + 1));
  }

 private:
  std::string_view text_;
  mutable std::vector<size_t> starts_;
};

bool is_break(char c) {
  switch (c) {
    case ' ': case '\t': case '\r': case '\n': case ',': case '#':
    case '{': case '}': case '[': case ']': case '"':
      return true;
    default:
      return false;
  }
}

// Splits the text into words, strings and brackets. Commas are white space;
// '#' starts a comment to the end of the line except inside a string.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  const Token& peek(size_t ahead = 0) {
    while (buffered_ <= ahead) buffer_[(head_ + buffered_++) % 2] = scan();
    return buffer_[(head_ + ahead) % 2];
  }
  Token next() {
    Token t = peek();
    head_ = (head_ + 1) % 2;
    --buffered_;
    return t;
  }
  bool unterminated_string() const { return unterminated_; }
  size_t unterminated_offset() const { return unterminated_at_; }

 private:
  Token scan() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
        ++pos_;
      } else {
        break;
      }
    }
    if (pos_ >= text_.size()) return {Tok::kEnd, {}, text_.size()};
    const char c = text_[pos_];
    const size_t start = pos_;
    switch (c) {
      case '{': ++pos_; return {Tok::kOpenBrace, text_.substr(start, 1), start};
      case '}': ++pos_; return {Tok::kCloseBrace, text_.substr(start, 1), start};
      case '[': ++pos_; return {Tok::kOpenBracket, text_.substr(start, 1), start};
      case ']': ++pos_; return {Tok::kCloseBracket, text_.substr(start, 1), start};
      case '"': {
        ++pos_;
        const size_t body = pos_;
        while (pos_ < text_.size() && text_[pos_] != '"') pos_ += text_[pos_] == '\\' ? 2 : 1;
        if (pos_ >= text_.size()) {
          unterminated_ = true;
          unterminated_at_ = start;
          pos_ = text_.size();
          return {Tok::kString, text_.substr(body), start};
        }
        return {Tok::kString, text_.substr(body, pos_++ - body), start};
      }
      default:
        while (pos_ < text_.size() && !is_break(text_[pos_])) ++pos_;
        return {Tok::kWord, text_.substr(start, pos_ - start), start};
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  Token buffer_[2];
  size_t head_ = 0;
  size_t buffered_ = 0;
  bool unterminated_ = false;
  size_t unterminated_at_ = 0;
};

// A number token. Tokens that spell a non-finite value (nan, inf, 1e400) are
// kept as numbers so they hold their place in a list; the importer drops the
// faces that use them.
bool parse_number(std::string_view w, double& out) {
  const char* b = w.data();
  const char* e = b + w.size();
  if (b != e && *b == '+') ++b;
  if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
    unsigned long long v = 0;
    auto r = std::from_chars(b + 2, e, v, 16);
    if (r.ec != std::errc() || r.ptr != e) return false;
    out = double(v);
    return true;
  }
  auto r = std::from_chars(b, e, out);
  if (r.ptr != e || b == e) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow gives infinity, underflow zero.
    bool big = false;
    for (const char* q = b; q < e; ++q)
      if (*q == 'e' || *q == 'E') big = q + 1 < e && q[1] != '-';
    out = big ? (*b == '-' ? -HUGE_VAL : HUGE_VAL) : 0.0;
    return true;
  }
  return r.ec == std::errc();
}

std::string unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    out.push_back(s[i]);
  }
  return out;
}

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Field {
  std::string_view name;
  std::vector<double> numbers;
  std::vector<std::string> strings;
  std::vector<NodePtr> nodes;
  std::string_view is;  // "IS name" inside a PROTO body: the interface field it takes
  bool cut = false;     // the text ended inside this field's list
};

// A parsed file: its text, where its lines start and its top-level nodes.
struct Source {
  Source(std::string p, std::string_view t, std::string loc)
      : path(std::move(p)), location(std::move(loc)), text(t), lines(text) {}
  std::string path;      // named in warnings ("" for the main text: the caller names it)
  std::string location;  // where the file is, for relative Inline urls
  std::string_view text;
  LineIndex lines;
};

struct Node {
  std::string_view type;
  size_t offset = 0;  // where the node's type name starts in the text
  const Source* source = nullptr;
  std::vector<Field> fields;
  bool has_is = false;  // an IS field here or below (a PROTO body still to fill in)

  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // Frees the subtree without recursion: a chain of 100,000 nested nodes would
  // otherwise overflow the stack.
  ~Node() {
    static thread_local std::vector<NodePtr>* pending = nullptr;
    if (pending) {
      for (Field& f : fields)
        for (NodePtr& n : f.nodes)
          if (n) pending->push_back(std::move(n));
      return;
    }
    std::vector<NodePtr> local;
    for (Field& f : fields)
      for (NodePtr& n : f.nodes)
        if (n) local.push_back(std::move(n));
    pending = &local;
    while (!local.empty()) {
      NodePtr n = std::move(local.back());
      local.pop_back();
      n.reset();
    }
    pending = nullptr;
  }

  // The last field of that name (a repeated field overrides the earlier one).
  const Field* field(std::string_view name) const {
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }
  const Node* node(std::string_view name) const {
    const Field* f = field(name);
    return f && !f->nodes.empty() ? f->nodes.front().get() : nullptr;
  }
  std::span<const double> numbers(std::string_view name) const {
    const Field* f = field(name);
    return f ? std::span<const double>(f->numbers) : std::span<const double>();
  }
  double number(std::string_view name, double fallback) const {
    auto v = numbers(name);
    return v.empty() ? fallback : v[0];
  }
  bool flag(std::string_view name, bool fallback) const {
    auto v = numbers(name);
    return v.empty() ? fallback : v[0] != 0.0;
  }
};

// A PROTO: its interface fields with their default values, and its body.
struct ProtoDef {
  std::vector<Field> interface;
  std::vector<NodePtr> body;  // the first node gives the instance its type
};

// Parses one text into its top-level nodes with explicit stacks of frames
// instead of recursion.
class Parser {
 public:
  Parser(const Source& source, std::vector<base::Status>& warnings, long& proto_copies)
      : lex_(source.text), source_(source), warnings_(warnings), proto_copies_(proto_copies) {}

  std::vector<NodePtr> parse_scene() {
    frames_.push_back(Frame{FrameKind::kScene, holder()});
    for (;;) {
      if (frames_.back().kind == FrameKind::kScene && lex_.peek().kind == Tok::kEnd) break;
      step();
    }
    if (lex_.unterminated_string())
      warn(lex_.unterminated_offset(), "a string is not closed before the end of the file");
    std::vector<NodePtr> roots = std::move(frames_.front().node->fields[0].nodes);
    frames_.clear();
    return roots;
  }

  int nodes() const { return nodes_; }

 private:
  enum class FrameKind { kScene, kProtoBody, kInterface, kNode };
  using DefMap = std::unordered_map<std::string_view, NodePtr>;

  struct Frame {
    FrameKind kind;
    std::shared_ptr<Node> node;  // the node being filled; scene-like frames keep their nodes in field 0
    Token word{};                // kNode: its type name; PROTO frames: the PROTO's name
    std::vector<std::string_view> names;  // DEF names the node gets
    size_t attach = 0;           // the parent's field that takes the node
    long list = -1;              // the field whose list is open, -1 when none
    std::shared_ptr<ProtoDef> proto;
    size_t undo_mark = 0;  // kProtoBody: where its DEF names start in undo_
  };

  static std::shared_ptr<Node> holder() {
    auto n = std::make_shared<Node>();
    n->fields.emplace_back();
    return n;
  }

  void warn(size_t offset, const std::string& text) {
    if (warnings_.size() < kMaxWarnings)
      warnings_.push_back(base::Status::failure(source_.path, text, source_.lines.at(offset)));
  }

  // Consumes an opening bracket and everything up to its matching close.
  void skip_balanced() {
    int depth = 0;
    do {
      const Token t = lex_.next();
      if (t.kind == Tok::kOpenBrace || t.kind == Tok::kOpenBracket) ++depth;
      if (t.kind == Tok::kCloseBrace || t.kind == Tok::kCloseBracket) --depth;
      if (t.kind == Tok::kEnd) return;
    } while (depth > 0);
  }

  void step() {
    Frame& f = frames_.back();
    if (f.kind == FrameKind::kScene || f.kind == FrameKind::kProtoBody) scene_step();
    else if (f.list >= 0) list_step();
    else node_step();
  }

  // Top level, or a PROTO body: a sequence of statements and nodes.
  void scene_step() {
    Frame& f = frames_.back();
    const Token t = lex_.peek();
    if (t.kind == Tok::kEnd || (t.kind == Tok::kCloseBrace && f.kind == FrameKind::kProtoBody)) {
      if (t.kind == Tok::kEnd) warn(f.word.offset, "PROTO " + std::string(f.word.text) + " is not closed");
      else lex_.next();
      end_proto_body();
      return;
    }
    if (t.kind == Tok::kWord) {
      if (statement()) return;
      node_value(0);
    } else if (t.kind == Tok::kOpenBrace || t.kind == Tok::kOpenBracket) {
      warn(t.offset, "unexpected bracket at the top level");
      skip_balanced();
    } else {
      warn(t.offset, "unexpected token at the top level");
      lex_.next();
    }
  }

  // Inside a node's body or a PROTO's interface, outside any list.
  void node_step() {
    Frame& f = frames_.back();
    const bool interface = f.kind == FrameKind::kInterface;
    const std::string what = interface ? "PROTO " + std::string(f.word.text) : std::string(f.word.text);
    const Token t = lex_.peek();
    if ((!interface && t.kind == Tok::kCloseBrace) || (interface && t.kind == Tok::kCloseBracket)) {
      lex_.next();
      interface ? end_interface() : end_node();
      return;
    }
    if (t.kind == Tok::kEnd) {
      warn(f.word.offset, (interface ? what : "node " + what) + " is not closed");
      interface ? end_interface() : end_node();
      return;
    }
    if (t.kind == Tok::kWord) {
      if (statement()) return;
      lex_.next();
      if (interface) {
        const bool has_value = t.text == "field" || t.text == "exposedField";
        if (!has_value && t.text != "eventIn" && t.text != "eventOut") {
          warn(t.offset, "unexpected word in " + what + ": " + std::string(t.text));
          return;
        }
        if (lex_.peek().kind == Tok::kWord) lex_.next();  // the type
        if (lex_.peek().kind != Tok::kWord) return;
        Field& fd = f.node->fields.emplace_back();
        fd.name = lex_.next().text;
        if (has_value) field_value(f.node->fields.size() - 1);
        return;
      }
      f.node->fields.emplace_back().name = t.text;
      field_value(f.node->fields.size() - 1);
    } else if (t.kind == Tok::kOpenBrace || t.kind == Tok::kOpenBracket) {
      warn(t.offset, "unexpected bracket in " + what);
      skip_balanced();
    } else {
      warn(t.offset, "unexpected token in " + what);
      lex_.next();
    }
  }

  // The value of field index fi of the frame on top, outside a list.
  void field_value(size_t fi) {
    Frame& f = frames_.back();
    const Token t = lex_.peek();
    if (t.kind == Tok::kOpenBracket) {
      lex_.next();
      f.list = long(fi);
      return;
    }
    Field& fd = f.node->fields[fi];
    if (t.kind == Tok::kWord && t.text == "IS") {
      lex_.next();
      if (lex_.peek().kind == Tok::kWord) {
        fd.is = lex_.next().text;
        f.node->has_is = true;
      }
      return;
    }
    double v = 0;
    if (t.kind == Tok::kWord && parse_number(t.text, v)) {
      while (lex_.peek().kind == Tok::kWord && parse_number(lex_.peek().text, v)) {
        lex_.next();
        fd.numbers.push_back(v);
      }
      return;
    }
    value_item(fi, false);
  }

  // Inside a field's list.
  void list_step() {
    Frame& f = frames_.back();
    const Token t = lex_.peek();
    if (t.kind == Tok::kCloseBracket) {
      lex_.next();
      f.list = -1;
    } else if (t.kind == Tok::kEnd) {
      f.node->fields[size_t(f.list)].cut = true;
      f.list = -1;
    } else if (t.kind == Tok::kOpenBrace || t.kind == Tok::kOpenBracket) {
      warn(t.offset, "unexpected bracket in a list");
      skip_balanced();
    } else if (t.kind == Tok::kCloseBrace) {
      warn(t.offset, "list closed by '}'");
      f.list = -1;
    } else {
      value_item(size_t(f.list), true);
    }
  }

  // One list item or single value into field fi of the top frame.
  void value_item(size_t fi, bool in_list) {
    Field& fd = frames_.back().node->fields[fi];
    const Token t = lex_.peek();
    double v = 0;
    if (t.kind == Tok::kString) {
      fd.strings.push_back(unescape(lex_.next().text));
    } else if (t.kind != Tok::kWord) {
      return;
    } else if (parse_number(t.text, v)) {
      lex_.next();
      fd.numbers.push_back(v);
    } else if (t.text == "TRUE" || t.text == "FALSE") {
      lex_.next();
      fd.numbers.push_back(t.text == "TRUE" ? 1.0 : 0.0);
    } else if (starts_node(t)) {
      node_value(fi);
    } else if (in_list) {
      if (!statement()) {
        warn(t.offset, "unexpected word in a list: " + std::string(t.text));
        lex_.next();
      }
    }
  }

  bool starts_node(const Token& t) {
    return t.kind == Tok::kWord &&
           (t.text == "DEF" || t.text == "USE" || t.text == "NULL" ||
            lex_.peek(1).kind == Tok::kOpenBrace);
  }

  // A node written as NULL, USE name, DEF name ... or Type { ... }, for field
  // `attach` of the top frame. A node with a body gets a frame of its own.
  void node_value(size_t attach) {
    std::vector<std::string_view> names;
    while (lex_.peek().kind == Tok::kWord && lex_.peek().text == "DEF") {
      lex_.next();
      if (lex_.peek().kind == Tok::kWord) names.push_back(lex_.next().text);
    }
    const Token t = lex_.peek();
    if (t.kind != Tok::kWord) {
      warn(t.offset, "DEF without a node");
    } else if (t.text == "NULL") {
      lex_.next();
    } else if (t.text == "USE") {
      lex_.next();
      if (lex_.peek().kind == Tok::kWord) {
        const Token name = lex_.next();
        auto it = defs_.find(name.text);
        if (it != defs_.end()) {
          NodePtr node = it->second;
          for (std::string_view n : names) bind(n, node);
          frames_.back().node->fields[attach].nodes.push_back(std::move(node));
        } else {
          warn(name.offset, "USE of an unknown name: " + std::string(name.text));
        }
      }
    } else if (lex_.peek(1).kind == Tok::kOpenBrace) {
      lex_.next();
      if (t.text == "Script") {
        skip_balanced();
      } else if (frames_.size() >= kMaxDepth) {
        if (!too_deep_) warn(t.offset, "nodes nested too deeply are skipped");
        too_deep_ = true;
        skip_balanced();
      } else {
        lex_.next();
        auto node = std::make_shared<Node>();
        node->type = t.text;
        node->offset = t.offset;
        node->source = &source_;
        Frame fr{FrameKind::kNode, std::move(node), t};
        fr.names = std::move(names);
        fr.attach = attach;
        frames_.push_back(std::move(fr));
      }
    } else {
      warn(t.offset, "unexpected word: " + std::string(t.text));
      lex_.next();
    }
  }

  // The node on top is complete: PROTO instances are expanded, DEF names bound,
  // and the node handed to its parent.
  void end_node() {
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    std::shared_ptr<Node>& n = f.node;
    for (const Field& fd : n->fields)
      for (const NodePtr& c : fd.nodes)
        if (c && c->has_is) n->has_is = true;
    NodePtr done = n;
    if (auto p = protos_.find(n->type); p != protos_.end()) {
      done = instantiate(*p->second, *n);
    } else if (externs_.count(n->type)) {
      if (warned_externs_.insert(n->type).second)
        warn(n->offset, "EXTERNPROTO " + std::string(n->type) + " is not read; its instances give nothing");
      done = nullptr;
    }
    if (!done) return;
    for (std::string_view name : f.names) bind(name, done);
    frames_.back().node->fields[f.attach].nodes.push_back(std::move(done));
  }

  // Binds a DEF name; inside a PROTO body the binding it replaces is kept for the body's end.
  void bind(std::string_view name, const NodePtr& node) {
    NodePtr& slot = defs_[name];
    if (proto_bodies_ > 0) undo_.emplace_back(name, slot);
    slot = node;
  }

  // PROTO, EXTERNPROTO and ROUTE statements. PROTO bodies are parsed and kept;
  // EXTERNPROTO and ROUTE are stepped over whole.
  bool statement() {
    const std::string_view w = lex_.peek().text;
    if (w == "PROTO") {
      lex_.next();
      if (lex_.peek().kind != Tok::kWord) return true;
      const Token name = lex_.next();
      auto def = std::make_shared<ProtoDef>();
      if (lex_.peek().kind == Tok::kOpenBracket) {
        lex_.next();
        Frame fr{FrameKind::kInterface, std::make_shared<Node>(), name};
        fr.proto = def;
        frames_.push_back(std::move(fr));
      } else {
        begin_proto_body(name, def);
      }
      return true;
    }
    if (w == "EXTERNPROTO") {
      lex_.next();
      if (lex_.peek().kind == Tok::kWord) externs_.insert(lex_.next().text);
      if (lex_.peek().kind == Tok::kOpenBracket) skip_balanced();
      if (lex_.peek().kind == Tok::kOpenBracket) skip_balanced();
      else if (lex_.peek().kind == Tok::kString) lex_.next();
      return true;
    }
    if (w == "ROUTE") {
      lex_.next();
      for (int i = 0; i < 3 && lex_.peek().kind == Tok::kWord; ++i) lex_.next();
      return true;
    }
    return false;
  }

  void end_interface() {
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    f.proto->interface = std::move(f.node->fields);
    begin_proto_body(f.word, f.proto);
  }

  // Starts the body of PROTO `name` when a '{' follows; a PROTO without a body has no instances.
  void begin_proto_body(const Token& name, std::shared_ptr<ProtoDef> def) {
    if (lex_.peek().kind != Tok::kOpenBrace) {
      protos_[name.text] = std::move(def);
      return;
    }
    lex_.next();
    Frame fr{FrameKind::kProtoBody, holder(), name};
    fr.proto = std::move(def);
    // DEF names inside a PROTO body are its own: what they replace comes back at its end.
    fr.undo_mark = undo_.size();
    ++proto_bodies_;
    frames_.push_back(std::move(fr));
  }

  void end_proto_body() {
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    f.proto->body = std::move(f.node->fields[0].nodes);
    while (undo_.size() > f.undo_mark) {
      auto& [name, old] = undo_.back();
      if (old) defs_[name] = std::move(old);
      else defs_.erase(name);
      undo_.pop_back();
    }
    --proto_bodies_;
    protos_[f.word.text] = std::move(f.proto);
  }

  // An instance of a PROTO: a copy of its first body node with every IS field
  // given the instance's value, or the interface default where the instance has none.
  NodePtr instantiate(const ProtoDef& def, const Node& inst) {
    if (def.body.empty() || !def.body.front()) return nullptr;
    std::unordered_map<std::string_view, const Field*> values;
    for (const Field& f : def.interface) values[f.name] = &f;
    for (const Field& f : inst.fields) values[f.name] = &f;
    std::unordered_map<const Node*, NodePtr> copies;
    return fill(def.body.front(), values, copies, 0);
  }

  NodePtr fill(const NodePtr& n, const std::unordered_map<std::string_view, const Field*>& values,
               std::unordered_map<const Node*, NodePtr>& copies, int depth) {
    if (!n || !n->has_is || depth > kMaxProtoCopyDepth) return n;
    if (auto it = copies.find(n.get()); it != copies.end()) return it->second;
    long size = 8;
    for (const Field& f : n->fields) {
      const Field* v = f.is.empty() ? &f : nullptr;
      if (!f.is.empty())
        if (auto it = values.find(f.is); it != values.end()) v = it->second;
      if (v) size += long(v->numbers.size() + v->strings.size());
    }
    if (proto_copies_ > kMaxProtoCopies) return nullptr;
    proto_copies_ += size;
    if (proto_copies_ > kMaxProtoCopies) {
      warn(n->offset, "PROTO instances too large; the rest are skipped");
      return nullptr;
    }
    auto c = std::make_shared<Node>();
    c->type = n->type;
    c->offset = n->offset;
    c->source = n->source;
    c->fields.reserve(n->fields.size());
    for (const Field& f : n->fields) {
      Field& g = c->fields.emplace_back();
      g.name = f.name;
      if (!f.is.empty()) {
        if (auto v = values.find(f.is); v != values.end()) {
          g.numbers = v->second->numbers;
          g.strings = v->second->strings;
          g.nodes = v->second->nodes;
          g.is = v->second->is;
          g.cut = v->second->cut;
        }
      } else {
        g.numbers = f.numbers;
        g.strings = f.strings;
        g.cut = f.cut;
        for (const NodePtr& child : f.nodes)
          if (NodePtr k = fill(child, values, copies, depth + 1)) g.nodes.push_back(std::move(k));
      }
      if (!g.is.empty()) c->has_is = true;
      for (const NodePtr& k : g.nodes)
        if (k->has_is) c->has_is = true;
    }
    copies[n.get()] = c;
    return c;
  }

 public:
  // Counts the nodes read (for the report).
  void count_nodes(const std::vector<NodePtr>& roots) {
    std::vector<const Node*> todo;
    std::unordered_set<const Node*> seen;
    for (const NodePtr& r : roots) if (r) todo.push_back(r.get());
    while (!todo.empty() && nodes_ < 1000000) {
      const Node* n = todo.back();
      todo.pop_back();
      if (!seen.insert(n).second) continue;
      ++nodes_;
      for (const Field& f : n->fields)
        for (const NodePtr& c : f.nodes) todo.push_back(c.get());
    }
  }

 private:
  Lexer lex_;
  const Source& source_;
  std::vector<base::Status>& warnings_;
  long& proto_copies_;
  std::vector<Frame> frames_;
  DefMap defs_;
  std::vector<std::pair<std::string_view, NodePtr>> undo_;
  int proto_bodies_ = 0;
  std::unordered_map<std::string_view, std::shared_ptr<ProtoDef>> protos_;
  std::unordered_set<std::string_view> externs_, warned_externs_;
  bool too_deep_ = false;
  int nodes_ = 0;
};

struct Vec {
  double x = 0, y = 0, z = 0;
};

// p rotated by angle (radians) about the unit axis k (Rodrigues).
Vec rotate(Vec p, Vec k, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double d = k.x * p.x + k.y * p.y + k.z * p.z;
  const Vec kxp = {k.y * p.z - k.z * p.y, k.z * p.x - k.x * p.z, k.x * p.y - k.y * p.x};
  return {p.x * c + kxp.x * s + k.x * d * (1 - c), p.y * c + kxp.y * s + k.y * d * (1 - c),
          p.z * c + kxp.z * s + k.z * d * (1 - c)};
}

// An axis-angle field as a unit axis; false when absent or without direction.
bool axis_angle(std::span<const double> f, Vec& axis, double& angle) {
  if (f.size() < 4) return false;
  const double len = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  if (len < 1e-12) return false;
  axis = {f[0] / len, f[1] / len, f[2] / len};
  angle = f[3];
  return true;
}

// A Transform's fields, applied as scale (in the scaleOrientation frame), then
// rotation about the center, then translation. The scale is about the origin.
struct Placement {
  bool has_scale = false, has_orient = false, has_rotation = false;
  Vec scale{1, 1, 1}, orient_axis, rot_axis, center, translation;
  double orient_angle = 0, rot_angle = 0;

  explicit Placement(const Node& n) {
    if (auto s = n.numbers("scale"); s.size() >= 3) {
      has_scale = true;
      scale = {s[0], s[1], s[2]};
      has_orient = axis_angle(n.numbers("scaleOrientation"), orient_axis, orient_angle);
    }
    has_rotation = axis_angle(n.numbers("rotation"), rot_axis, rot_angle);
    if (auto c = n.numbers("center"); c.size() >= 3) center = {c[0], c[1], c[2]};
    if (auto t = n.numbers("translation"); t.size() >= 3) translation = {t[0], t[1], t[2]};
  }

  Vec apply(Vec p) const {
    if (has_scale) {
      if (has_orient) p = rotate(p, orient_axis, -orient_angle);
      p = {p.x * scale.x, p.y * scale.y, p.z * scale.z};
      if (has_orient) p = rotate(p, orient_axis, orient_angle);
    }
    if (has_rotation) {
      const Vec q = rotate({p.x - center.x, p.y - center.y, p.z - center.z}, rot_axis, rot_angle);
      p = {q.x + center.x, q.y + center.y, q.z + center.z};
    }
    return {p.x + translation.x, p.y + translation.y, p.z + translation.z};
  }
};

// (x, y, z, 1) times the 4x4 matrix (rows as written), divided by the fourth component.
Vec apply_matrix(std::span<const double> m, Vec p) {
  const double r[4] = {p.x, p.y, p.z, 1.0};
  double o[4] = {0, 0, 0, 0};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) o[j] += r[i] * m[4 * i + j];
  if (o[3] == 0.0) return {o[0], o[1], o[2]};
  return {o[0] / o[3], o[1] / o[3], o[2] / o[3]};
}

VrmlMaterial material_of(const Node& m) {
  VrmlMaterial out;
  auto triple = [&](std::string_view name, std::array<float, 3>& dst) {
    auto v = m.numbers(name);
    if (v.size() < 3) return false;
    for (int i = 0; i < 3; ++i) dst[i] = float(v[i]);
    return true;
  };
  out.has_diffuse = triple("diffuseColor", out.diffuse);
  triple("emissiveColor", out.emissive);
  triple("specularColor", out.specular);
  if (auto v = m.numbers("ambientIntensity"); !v.empty()) out.ambient = float(v[0]);
  if (auto v = m.numbers("shininess"); !v.empty()) out.shininess = float(v[0]);
  return out;
}

bool is_vrml1(std::string_view text) {
  size_t i = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  return text.substr(i, 10) == "#VRML V1.0";
}

// path made absolute and without "." and ".." steps, so one file has one name.
std::string normal_path(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  return p.lexically_normal().string();
}

// The local file an Inline url names, relative to the including file's folder;
// "" with why set for urls that are not local files (nothing is fetched).
std::string inline_path(const std::string& including, std::string url, std::string& why) {
  if (const size_t hash = url.find('#'); hash != std::string::npos) url.resize(hash);
  if (url.rfind("file://", 0) == 0) {
    url.erase(0, 7);
    if (url.rfind("localhost/", 0) == 0) url.erase(0, 9);
  } else if (url.rfind("file:", 0) == 0) {
    url.erase(0, 5);
  } else {
    const size_t colon = url.find(':');
    const size_t slash = url.find('/');
    if (colon != std::string::npos && colon > 1 && (slash == std::string::npos || colon < slash)) {
      why = "not a local file (nothing is fetched from the network)";
      return {};
    }
  }
  // %XX escapes, as in file URLs.
  std::string path;
  for (size_t k = 0; k < url.size(); ++k) {
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1; };
    if (url[k] == '%' && k + 2 < url.size() && hex(url[k + 1]) >= 0 && hex(url[k + 2]) >= 0) {
      path.push_back(char(hex(url[k + 1]) * 16 + hex(url[k + 2])));
      k += 2;
    } else {
      path.push_back(url[k]);
    }
  }
  if (path.empty()) {
    why = "an empty url";
    return {};
  }
  namespace fs = std::filesystem;
  fs::path p(path);
  if (p.is_relative()) p = fs::path(including).parent_path() / p;
  return normal_path(p.string());
}

// The parsed files of one import: the main text and every Inline file read.
struct Parsed {
  std::unique_ptr<Source> source;
  std::string text;  // an Inline file's text (the main text belongs to the caller)
  std::vector<NodePtr> roots;
};

class Walker {
 public:
  Walker(const FaceSetSink& sink, const VrmlOptions& options, std::vector<base::Status>& warnings,
         VrmlReport& report, long& proto_copies)
      : sink_(sink), options_(options), warnings_(warnings), report_(report), proto_copies_(proto_copies) {
    // The main file counts as being read, so an Inline back to it is a cycle.
    if (!options.path.empty()) active_inlines_.push_back(normal_path(options.path));
  }

  // Walks the nodes under roots; false once the sink asked to stop.
  bool walk(const std::vector<NodePtr>& roots) {
    for (const NodePtr& r : roots) {
      if (!enter(r.get())) return false;
      while (!stack_.empty()) {
        Frame& f = stack_.back();
        const Node* next = next_child(f);
        if (!next) {
          leave(f);
          stack_.pop_back();
          continue;
        }
        if (!enter(next)) return false;
      }
    }
    return true;
  }

 private:
  // A grouping node being walked: which of its lists and which child come next.
  struct Frame {
    const Node* node;
    const std::vector<NodePtr>* inline_roots = nullptr;  // an Inline's file instead of fields
    int list = 0;
    size_t child = 0;
    bool transform = false, matrix = false;
  };

  static bool is_group(std::string_view t) {
    return t == "Group" || t == "Anchor" || t == "Billboard" || t == "Collision" ||
           t == "Switch" || t == "LOD";
  }

  void warn(const Node& at, const std::string& text) {
    if (warnings_.size() < kMaxWarnings)
      warnings_.push_back(base::Status::failure(at.source->path, text, at.source->lines.at(at.offset)));
  }

  const Node* next_child(Frame& f) {
    if (f.inline_roots) {
      while (f.child < f.inline_roots->size()) {
        if (const Node* n = (*f.inline_roots)[f.child++].get()) return n;
      }
      return nullptr;
    }
    if (f.node->type == "Switch") {
      // Only the chosen node is shown: whichChoice counts from 0 in "choice"
      // ("children" in files written the newer way); -1, the default, shows nothing.
      if (f.list > 0) return nullptr;
      f.list = 1;
      const Field* fd = f.node->field("choice");
      if (!fd) fd = f.node->field("children");
      const double which = f.node->number("whichChoice", -1);
      if (!fd || !(which >= 0) || which >= double(fd->nodes.size())) return nullptr;
      return fd->nodes[size_t(which)].get();
    }
    if (f.node->type == "LOD") {
      // The levels are the same object at falling detail, one shown at a time:
      // the first, most detailed level is imported ("children" in files written
      // the newer way). Walking every level would stack all of them in one model.
      if (f.list > 0) return nullptr;
      f.list = 1;
      const Field* fd = f.node->field("level");
      if (!fd) fd = f.node->field("children");
      if (!fd) return nullptr;
      for (const NodePtr& n : fd->nodes)
        if (n) return n.get();
      return nullptr;
    }
    static constexpr const char* kLists[] = {"children", "choice", "level"};
    for (; f.list < 3; ++f.list, f.child = 0) {
      const Field* fd = f.node->field(kLists[f.list]);
      if (!fd) continue;
      while (f.child < fd->nodes.size())
        if (const Node* n = fd->nodes[f.child++].get()) return n;
    }
    return nullptr;
  }

  void leave(const Frame& f) {
    if (f.transform) transforms_.pop_back();
    if (f.matrix) matrices_.pop_back();
    if (f.inline_roots) active_inlines_.pop_back();
  }

  // Visits n: a Shape goes to the sink, a grouping node gets a frame. False once the sink said stop.
  bool enter(const Node* n) {
    if (!n || stopped_) return true;
    if (++visits_ > kMaxVisits) {
      if (visits_ == kMaxVisits + 1) warn(*n, "scene too large; the rest is skipped");
      return true;
    }
    const std::string_view type = n->type;
    if (type == "Shape") return shape(*n);
    if (type == "Inline") {
      enter_inline(*n);
      return true;
    }
    const bool transform = type == "Transform";
    auto matrix = n->numbers("matrix");
    const bool has_matrix = matrix.size() >= 16;
    if (!transform && !has_matrix && !is_group(type)) return true;
    if (stack_.size() >= kMaxDepth) {
      if (!too_deep_) warn(*n, "nodes nested too deeply are skipped");
      too_deep_ = true;
      return true;
    }
    if (transform) transforms_.emplace_back(*n);
    if (has_matrix) matrices_.push_back(matrix);
    stack_.push_back(Frame{n, nullptr, 0, 0, transform, has_matrix});
    return true;
  }

  // An Inline: its first local url that can be read is parsed (once per file)
  // and walked under the Inline's place. Cycles, depth and the number of files are bounded.
  void enter_inline(const Node& n) {
    const Field* url = n.field("url");
    if (!url || url->strings.empty()) return;
    if (!options_.read_inline) {
      warn(n, "Inline is not followed when importing from text");
      return;
    }
    std::string reasons;
    for (const std::string& u : url->strings) {
      std::string why;
      const std::string path = inline_path(n.source->location, u, why);
      if (path.empty()) {
        reasons += (reasons.empty() ? "" : "; ") + u + ": " + why;
        continue;
      }
      if (std::find(active_inlines_.begin(), active_inlines_.end(), path) != active_inlines_.end()) {
        warn(n, "Inline " + u + " includes itself; not followed again");
        return;
      }
      if (active_inlines_.size() > size_t(kMaxInlineDepth)) {
        warn(n, "Inline files nested more than " + std::to_string(kMaxInlineDepth) + " deep are not read");
        return;
      }
      const Parsed* parsed = load(path, why);
      if (!parsed) {
        reasons += (reasons.empty() ? "" : "; ") + u + ": " + why;
        continue;
      }
      if (stack_.size() >= kMaxDepth) return;
      active_inlines_.push_back(path);
      stack_.push_back(Frame{&n, &parsed->roots});
      return;
    }
    warn(n, "Inline file not read: " + reasons);
  }

  // The parsed Inline file at path (read once), or nullptr with why.
  const Parsed* load(const std::string& path, std::string& why) {
    if (auto it = loaded_.find(path); it != loaded_.end()) {
      if (!it->second) why = "cannot be read";
      return it->second;
    }
    if (loaded_.size() >= kMaxInlineFiles) {
      why = "more than " + std::to_string(kMaxInlineFiles) + " Inline files";
      return nullptr;
    }
    auto parsed = std::make_unique<Parsed>();
    const base::Status s = options_.read_inline(path, parsed->text);
    if (!s.ok()) {
      why = s.what;
      loaded_[path] = nullptr;
      return nullptr;
    }
    if (is_vrml1(parsed->text)) {
      why = "a VRML 1.0 file";
      loaded_[path] = nullptr;
      return nullptr;
    }
    parsed->source = std::make_unique<Source>(path, parsed->text, path);
    Parser parser(*parsed->source, warnings_, proto_copies_);
    parsed->roots = parser.parse_scene();
    files_.push_back(std::move(parsed));
    loaded_[path] = files_.back().get();
    return files_.back().get();
  }

  void skipped(std::string_view type) {
    const std::string t(type);
    if (std::find(report_.skipped.begin(), report_.skipped.end(), t) == report_.skipped.end())
      report_.skipped.push_back(t);
  }

  // The faces of a geometry node that has none written out, in g's own coordinates.
  // False when the node is not one the importer generates.
  static bool generate(const Node& g, Mesh& m) {
    const std::string_view t = g.type;
    if (t == "Box") {
      auto s = g.numbers("size");
      box_mesh(s.size() >= 3 ? s[0] : 2, s.size() >= 3 ? s[1] : 2, s.size() >= 3 ? s[2] : 2, m);
    } else if (t == "Sphere") {
      sphere_mesh(g.number("radius", 1), m);
    } else if (t == "Cylinder") {
      cylinder_mesh(g.number("radius", 1), g.number("height", 2), g.flag("bottom", true),
                    g.flag("side", true), g.flag("top", true), m);
    } else if (t == "Cone") {
      cone_mesh(g.number("bottomRadius", 1), g.number("height", 2), g.flag("bottom", true),
                g.flag("side", true), m);
    } else if (t == "ElevationGrid") {
      const double xd = g.number("xDimension", 0), zd = g.number("zDimension", 0);
      // Dimensions beyond the heights given are refused by the generator.
      if (xd >= 2 && zd >= 2 && xd <= 1e6 && zd <= 1e6)
        elevation_grid_mesh(int(xd), int(zd), g.number("xSpacing", 1), g.number("zSpacing", 1),
                            g.numbers("height"), m);
    } else if (t == "Extrusion") {
      static const double kSquare[] = {1, 1, 1, -1, -1, -1, -1, 1, 1, 1};
      static const double kSpine[] = {0, 0, 0, 0, 1, 0};
      static const double kScale[] = {1, 1};
      static const double kTurn[] = {0, 0, 1, 0};
      auto or_default = [&](std::string_view name, std::span<const double> d) {
        const Field* f = g.field(name);
        return f ? std::span<const double>(f->numbers) : d;
      };
      extrusion_mesh(or_default("crossSection", kSquare), or_default("spine", kSpine),
                     or_default("scale", kScale), or_default("orientation", kTurn),
                     g.flag("beginCap", true), g.flag("endCap", true), m);
    } else {
      return false;
    }
    return true;
  }

  bool shape(const Node& n) {
    const Node* geometry = n.node("geometry");
    if (!geometry) return true;
    Mesh mesh;
    std::span<const double> raw;
    FaceSet fs;
    if (geometry->type == "IndexedFaceSet") {
      const Node* coord = geometry->node("coord");
      if (!coord) return true;
      raw = coord->numbers("point");
      if (raw.size() < 3) return true;
      fs.coord_index = geometry->numbers("coordIndex");
      if (const Field* ci = geometry->field("coordIndex")) fs.index_cut = ci->cut;
      if (const Node* tc = geometry->node("texCoord")) fs.tex_points = tc->numbers("point");
      fs.tex_index = geometry->numbers("texCoordIndex");
      fs.colour_index = geometry->numbers("colorIndex");
    } else if (generate(*geometry, mesh)) {
      if (mesh.points.size() < 3) return true;
      raw = mesh.points;
      fs.coord_index = mesh.faces;
      fs.tex_points = mesh.tex;
    } else {
      skipped(geometry->type);
      return true;
    }
    if (geometry->type == "IndexedFaceSet" || geometry->type == "ElevationGrid") {
      if (const Node* colour = geometry->node("color")) fs.colours = colour->numbers("color");
      fs.colour_per_vertex = geometry->flag("colorPerVertex", true);
    }
    work_ += double(raw.size() / 3) * double(transforms_.size() + matrices_.size());
    if (work_ > kMaxTransformWork) {
      warn(*geometry, "scene too large; the rest is skipped");
      stopped_ = true;
      return true;
    }
    fs.where = geometry->source->lines.at(geometry->offset);
    fs.file = geometry->source->path;
    fs.points.reserve(raw.size() / 3 * 3);
    for (size_t i = 0; i + 2 < raw.size(); i += 3) {
      Vec p{raw[i], raw[i + 1], raw[i + 2]};
      for (auto it = transforms_.rbegin(); it != transforms_.rend(); ++it) p = it->apply(p);
      for (auto it = matrices_.rbegin(); it != matrices_.rend(); ++it) p = apply_matrix(*it, p);
      fs.points.insert(fs.points.end(), {float(p.x), float(p.y), float(p.z)});
    }
    if (const Node* app = n.node("appearance")) {
      if (const Node* m = app->node("material")) {
        fs.has_material = true;
        fs.material = material_of(*m);
      }
      const Node* tex = app->node("texture");
      if (tex && tex->type == "ImageTexture") {
        if (const Field* url = tex->field("url")) {
          for (const std::string& u : url->strings) {
            if (!u.empty()) {
              fs.texture_url = u;
              break;
            }
          }
        }
      }
    }
    return sink_(fs);
  }

  const FaceSetSink& sink_;
  const VrmlOptions& options_;
  std::vector<base::Status>& warnings_;
  VrmlReport& report_;
  long& proto_copies_;
  std::vector<Frame> stack_;
  std::vector<Placement> transforms_;
  std::vector<std::span<const double>> matrices_;
  std::vector<std::string> active_inlines_;
  std::unordered_map<std::string, const Parsed*> loaded_;
  std::vector<std::unique_ptr<Parsed>> files_;
  long visits_ = 0;
  double work_ = 0;
  bool too_deep_ = false;
  bool stopped_ = false;
};

}  // namespace

VrmlStatus read_vrml(std::string_view text, const FaceSetSink& sink,
                     std::vector<base::Status>& warnings, const VrmlOptions& options,
                     VrmlReport* report) {
  if (is_vrml1(text)) return VrmlStatus::kVrml1;
  VrmlReport local;
  VrmlReport& rep = report ? *report : local;
  rep = VrmlReport{};
  const Source source({}, text, options.path);
  if (text.substr(0, 10) != "#VRML V2.0")
    warnings.push_back(base::Status::failure({}, "no \"#VRML V2.0\" header", base::Where::at_line(1, 1)));
  long proto_copies = 0;
  Parser parser(source, warnings, proto_copies);
  const std::vector<NodePtr> roots = parser.parse_scene();
  parser.count_nodes(roots);
  rep.nodes = parser.nodes();
  Walker walker(sink, options, warnings, rep, proto_copies);
  return walker.walk(roots) ? VrmlStatus::kOk : VrmlStatus::kStopped;
}

}  // namespace import
