#include "import/vrml_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "base/status.h"

namespace import {

namespace {

// Nesting deeper than this is skipped as a whole rather than parsed, so a
// hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 100;
// Node visits while walking the scene; USE can make the tree exponentially large.
constexpr long kMaxVisits = 1L << 22;
// Levels a node's tree may have, USE included: each USE places a whole subtree
// inside another, so a chain of DEFs would otherwise nest without bound (and
// overflow the stack when walked or freed).
constexpr int kMaxHeight = 4 * kMaxDepth;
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

  base::Where at(size_t offset) {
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
  std::vector<size_t> starts_;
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
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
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
};

struct Node {
  std::string_view type;
  size_t offset = 0;  // where the node's type name starts in the text
  std::vector<Field> fields;
  int height = 1;  // levels of the tree under and including this node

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
};

class Parser {
 public:
  Parser(std::string_view text, LineIndex& lines, std::vector<base::Status>& warnings)
      : lex_(text), lines_(lines), warnings_(warnings) {}

  std::vector<NodePtr> parse_scene() {
    std::vector<NodePtr> roots;
    while (lex_.peek().kind != Tok::kEnd) {
      const Token& t = lex_.peek();
      if (t.kind == Tok::kWord) {
        if (skip_statement()) continue;
        if (NodePtr n = parse_node_value()) roots.push_back(std::move(n));
      } else if (t.kind == Tok::kOpenBrace || t.kind == Tok::kOpenBracket) {
        warn(t.offset, "unexpected bracket at the top level");
        skip_balanced();
      } else {
        warn(t.offset, "unexpected token at the top level");
        lex_.next();
      }
    }
    if (lex_.unterminated_string())
      warn(lex_.unterminated_offset(), "a string is not closed before the end of the file");
    return roots;
  }

 private:
  void warn(size_t offset, const std::string& text) {
    if (warnings_.size() < kMaxWarnings) warnings_.push_back(base::Status::failure({}, text, lines_.at(offset)));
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

  // PROTO, EXTERNPROTO and ROUTE statements are stepped over whole.
  bool skip_statement() {
    const std::string_view w = lex_.peek().text;
    if (w == "PROTO" || w == "EXTERNPROTO") {
      lex_.next();
      if (lex_.peek().kind == Tok::kWord) lex_.next();  // name
      if (lex_.peek().kind == Tok::kOpenBracket) skip_balanced();
      if (w == "PROTO" && lex_.peek().kind == Tok::kOpenBrace) skip_balanced();
      if (w == "EXTERNPROTO") {
        if (lex_.peek().kind == Tok::kOpenBracket) skip_balanced();
        else if (lex_.peek().kind == Tok::kString) lex_.next();
      }
      return true;
    }
    if (w == "ROUTE") {
      lex_.next();
      for (int i = 0; i < 3 && lex_.peek().kind == Tok::kWord; ++i) lex_.next();
      return true;
    }
    return false;
  }

  // A node written as NULL, USE name, DEF name ... or Type { ... }.
  NodePtr parse_node_value() {
    std::vector<std::string_view> names;
    while (lex_.peek().kind == Tok::kWord && lex_.peek().text == "DEF") {
      lex_.next();
      if (lex_.peek().kind == Tok::kWord) names.push_back(lex_.next().text);
    }
    NodePtr node;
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
        if (it != defs_.end()) node = it->second;
        else warn(name.offset, "USE of an unknown name: " + std::string(name.text));
      }
    } else if (lex_.peek(1).kind == Tok::kOpenBrace) {
      lex_.next();
      node = parse_node_body(t);
    } else {
      warn(t.offset, "unexpected word: " + std::string(t.text));
      lex_.next();
    }
    for (std::string_view name : names)
      if (node) defs_[name] = node;
    return node;
  }

  bool starts_node(const Token& t) {
    return t.kind == Tok::kWord &&
           (t.text == "DEF" || t.text == "USE" || t.text == "NULL" ||
            lex_.peek(1).kind == Tok::kOpenBrace);
  }

  // The body of a node whose type name is the token `type`; the current token is its '{'.
  NodePtr parse_node_body(const Token& type_word) {
    const std::string_view type = type_word.text;
    if (type == "Script" || depth_ >= kMaxDepth) {
      if (depth_ >= kMaxDepth) warn(type_word.offset, "nodes nested too deeply are skipped");
      skip_balanced();
      return nullptr;
    }
    lex_.next();
    ++depth_;
    auto node = std::make_shared<Node>();
    node->type = type;
    node->offset = type_word.offset;
    for (;;) {
      const Token t = lex_.peek();
      if (t.kind == Tok::kCloseBrace) {
        lex_.next();
        break;
      }
      if (t.kind == Tok::kEnd) {
        warn(type_word.offset, "node " + std::string(type) + " is not closed");
        break;
      }
      if (t.kind == Tok::kWord) {
        if (skip_statement()) continue;
        lex_.next();
        Field& f = node->fields.emplace_back();
        f.name = t.text;
        parse_field_value(f);
      } else if (t.kind == Tok::kOpenBrace || t.kind == Tok::kOpenBracket) {
        warn(t.offset, "unexpected bracket in " + std::string(type));
        skip_balanced();
      } else {
        warn(t.offset, "unexpected token in " + std::string(type));
        lex_.next();
      }
    }
    --depth_;
    for (const Field& f : node->fields)
      for (const NodePtr& n : f.nodes) node->height = std::max(node->height, n->height + 1);
    return node;
  }

  // One list item or single value into f; false when the token is not a value.
  bool parse_value_item(Field& f, bool in_list) {
    const Token t = lex_.peek();
    double v = 0;
    if (t.kind == Tok::kString) {
      f.strings.push_back(unescape(lex_.next().text));
    } else if (t.kind != Tok::kWord) {
      return false;
    } else if (parse_number(t.text, v)) {
      lex_.next();
      f.numbers.push_back(v);
    } else if (t.text == "TRUE" || t.text == "FALSE") {
      lex_.next();
      f.numbers.push_back(t.text == "TRUE" ? 1.0 : 0.0);
    } else if (starts_node(t)) {
      if (NodePtr n = parse_node_value()) {
        if (n->height < kMaxHeight) {
          f.nodes.push_back(std::move(n));
        } else if (!too_tall_) {
          warn(t.offset, "nodes nested too deeply through USE are skipped");
          too_tall_ = true;
        }
      }
    } else if (in_list) {
      if (!skip_statement()) {
        warn(t.offset, "unexpected word in a list: " + std::string(t.text));
        lex_.next();
      }
    } else {
      return false;
    }
    return true;
  }

  void parse_field_value(Field& f) {
    const Token t = lex_.peek();
    if (t.kind == Tok::kOpenBracket) {
      lex_.next();
      for (;;) {
        const Token i = lex_.peek();
        if (i.kind == Tok::kCloseBracket) {
          lex_.next();
          return;
        }
        if (i.kind == Tok::kEnd) return;
        if (i.kind == Tok::kOpenBrace || i.kind == Tok::kOpenBracket) {
          warn(i.offset, "unexpected bracket in a list");
          skip_balanced();
        } else if (i.kind == Tok::kCloseBrace) {
          warn(i.offset, "list closed by '}'");
          return;
        } else {
          parse_value_item(f, true);
        }
      }
    }
    if (t.kind == Tok::kWord && t.text == "IS") {
      lex_.next();
      if (lex_.peek().kind == Tok::kWord) lex_.next();
      return;
    }
    double v = 0;
    if (t.kind == Tok::kWord && parse_number(t.text, v)) {
      while (lex_.peek().kind == Tok::kWord && parse_number(lex_.peek().text, v)) {
        lex_.next();
        f.numbers.push_back(v);
      }
      return;
    }
    parse_value_item(f, false);
  }

  Lexer lex_;
  LineIndex& lines_;
  std::vector<base::Status>& warnings_;
  std::unordered_map<std::string_view, NodePtr> defs_;
  int depth_ = 0;
  bool too_tall_ = false;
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

class Walker {
 public:
  Walker(const FaceSetSink& sink, LineIndex& lines, std::vector<base::Status>& warnings)
      : sink_(sink), lines_(lines), warnings_(warnings) {}

  // False once the sink asked to stop.
  bool walk(const Node* n) {
    if (!n) return true;
    if (++visits_ > kMaxVisits) {
      if (visits_ == kMaxVisits + 1)
        warnings_.push_back(base::Status::failure({}, "scene too large; the rest is skipped", lines_.at(n->offset)));
      return true;
    }
    const std::string_view type = n->type;
    if (type == "Shape") return shape(*n);
    const bool transform = type == "Transform";
    auto matrix = n->numbers("matrix");
    const bool has_matrix = matrix.size() >= 16;
    if (!transform && !has_matrix && !is_group(type)) return true;
    if (transform) transforms_.emplace_back(*n);
    if (has_matrix) matrices_.push_back(matrix);
    bool go_on = true;
    for (const char* name : {"children", "choice", "level"}) {
      if (const Field* f = n->field(name))
        for (const NodePtr& c : f->nodes)
          if (go_on) go_on = walk(c.get());
    }
    if (transform) transforms_.pop_back();
    if (has_matrix) matrices_.pop_back();
    return go_on;
  }

 private:
  static bool is_group(std::string_view t) {
    return t == "Group" || t == "Anchor" || t == "Billboard" || t == "Collision" ||
           t == "Switch" || t == "LOD";
  }

  bool shape(const Node& n) {
    const Node* geometry = n.node("geometry");
    if (!geometry || geometry->type != "IndexedFaceSet") return true;
    const Node* coord = geometry->node("coord");
    if (!coord) return true;
    auto raw = coord->numbers("point");
    if (raw.size() < 3) return true;
    FaceSet fs;
    fs.where = lines_.at(geometry->offset);
    fs.points.reserve(raw.size() / 3 * 3);
    for (size_t i = 0; i + 2 < raw.size(); i += 3) {
      Vec p{raw[i], raw[i + 1], raw[i + 2]};
      for (auto it = transforms_.rbegin(); it != transforms_.rend(); ++it) p = it->apply(p);
      for (auto it = matrices_.rbegin(); it != matrices_.rend(); ++it) p = apply_matrix(*it, p);
      fs.points.insert(fs.points.end(), {float(p.x), float(p.y), float(p.z)});
    }
    fs.coord_index = geometry->numbers("coordIndex");
    if (const Node* tc = geometry->node("texCoord")) fs.tex_points = tc->numbers("point");
    fs.tex_index = geometry->numbers("texCoordIndex");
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
  LineIndex& lines_;
  std::vector<base::Status>& warnings_;
  std::vector<Placement> transforms_;
  std::vector<std::span<const double>> matrices_;
  long visits_ = 0;
};

bool is_vrml1(std::string_view text) {
  size_t i = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  return text.substr(i, 10) == "#VRML V1.0";
}

}  // namespace

VrmlStatus read_vrml(std::string_view text, const FaceSetSink& sink,
                     std::vector<base::Status>& warnings) {
  if (is_vrml1(text)) return VrmlStatus::kVrml1;
  LineIndex lines(text);
  if (text.substr(0, 10) != "#VRML V2.0")
    warnings.push_back(base::Status::failure({}, "no \"#VRML V2.0\" header", base::Where::at_line(1, 1)));
  Parser parser(text, lines, warnings);
  const std::vector<NodePtr> roots = parser.parse_scene();
  Walker walker(sink, lines, warnings);
  for (const NodePtr& n : roots)
    if (!walker.walk(n.get())) return VrmlStatus::kStopped;
  return VrmlStatus::kOk;
}

}  // namespace import
