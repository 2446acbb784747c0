#include "runtime/report/pdf.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/cp437.h"
#include "runtime/numbers.h"
#include "runtime/output.h"
#include "runtime/report/paper.h"
#include "runtime/report/report.h"

namespace cz {
namespace report_detail {
namespace {

constexpr const char* kFontPackage = "fonts-dejavu-core";

struct FontFile {
  std::string path;  // empty: fontconfig has no font of the family
  int index = 0;     // the face in the file
};

// The font file of the family. fontconfig offers another family when it
// has none of it: that one is refused, since its glyphs are not known. The
// configuration is one of our own, gone once the file is found (the one
// FcInit() keeps for the process is never freed).
FontFile font_file() {
  FontFile file;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return file;
  FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>(kPdfFontFamily));
  FcPatternAddString(want, FC_STYLE, reinterpret_cast<const FcChar8*>("Book"));
  FcConfigSubstitute(config, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config, want, &result);
  FcChar8* family = nullptr;
  FcChar8* path = nullptr;
  if (found && FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch &&
      std::strcmp(reinterpret_cast<const char*>(family), kPdfFontFamily) == 0 &&
      FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) {
    file.path = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(found, FC_INDEX, 0, &file.index);
  }
  if (found) FcPatternDestroy(found);
  FcPatternDestroy(want);
  FcConfigDestroy(config);
  return file;
}

// The glyph of every byte that has one, the size and the baseline; the
// error when the face lacks a glyph.
PdfFont measure(FT_Face face, const std::string& file) {
  PdfFont f;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (blank_glyph(byte)) continue;
    f.glyph[b] = FT_Get_Char_Index(face, cp437_to_unicode(byte));
    if (f.glyph[b] == 0) {
      f.status = Status::failure("the font " + file + " has no glyph for " +
                                 code_point_name(cp437_to_unicode(byte)));
      return f;
    }
  }
  // Sized by the advance of its glyphs, all one width in a monospaced font.
  if (FT_Load_Glyph(face, f.glyph['0'], FT_LOAD_NO_SCALE) != 0 || face->glyph->advance.x <= 0) {
    f.status = Status::failure("the font file " + file + " cannot be read");
    return f;
  }
  const double units = face->units_per_EM;
  f.size = kCellWidth * units / static_cast<double>(face->glyph->advance.x);
  // The descender line at the bottom of the line: underscores and
  // descenders stay on their own line. The font is taller than a line (the
  // box-drawing glyphs fill all of its height), so what reaches higher runs
  // into the line above, as vertical box lines must.
  f.baseline = kLineHeight + face->descender * f.size / units;
  return f;
}

PdfFont load_font() {
  const FontFile found = font_file();
  if (found.path.empty()) {
    PdfFont none;
    none.status = Status::failure(std::string("the font ") + kPdfFontFamily +
                                  " is not installed (Debian package " + kFontPackage + ")");
    return none;
  }
  static FT_Library library = nullptr;  // kept for the process, as the face is
  FT_Face face = nullptr;
  if ((!library && FT_Init_FreeType(&library) != 0) ||
      FT_New_Face(library, found.path.c_str(), found.index, &face) != 0) {
    PdfFont none;
    none.status = Status::failure("the font file " + found.path + " cannot be read");
    return none;
  }
  PdfFont f = measure(face, found.path);
  if (f.status.ok()) {
    f.face = cairo_ft_font_face_create_for_ft_face(face, 0);
  } else {
    FT_Done_Face(face);
  }
  return f;
}

// Where cairo's PDF goes: the output, which keeps its first failure.
cairo_status_t write_to(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<OutputFile*>(closure);
  return out->write({reinterpret_cast<const char*>(data), length}) ? CAIRO_STATUS_SUCCESS
                                                                   : CAIRO_STATUS_WRITE_ERROR;
}

void set_font(cairo_t* cr, const PdfFont& font) {
  cairo_set_font_face(cr, font.face);
  cairo_set_font_size(cr, font.size);
  // Glyphs as the font draws them, at the positions given: nothing is
  // fitted to a device grid a PDF does not have.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_set_source_rgb(cr, 0, 0, 0);
}

// One line of a sheet as it is drawn: its glyphs in the order they were
// printed, and its text, a character a column (pdf.h).
struct DrawnLine {
  std::vector<cairo_glyph_t> glyphs;
  std::string text;  // code page 437
};

// The line's glyphs as one cluster of its whole text: cairo writes such a
// cluster with its text as the glyphs' ActualText, which is what text
// extractors read instead of each glyph's own character.
void show_line(cairo_t* cr, const DrawnLine& line) {
  const std::string utf8 = cp437_to_utf8(line.text);
  const cairo_text_cluster_t cluster{static_cast<int>(utf8.size()),
                                     static_cast<int>(line.glyphs.size())};
  cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), line.glyphs.data(),
                         static_cast<int>(line.glyphs.size()), &cluster, 1,
                         cairo_text_cluster_flags_t{});
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const PdfFont& pdf_font() {
  static const PdfFont font = load_font();
  return font;
}

struct PdfPages::State {
  explicit State(OutputFile& o) : out(o) {}
  OutputFile& out;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  Status failed;  // before the first page: no font, no output
};

PdfPages::PdfPages(OutputFile& out, const std::string& title, PaperSize paper)
    : paper_(paper), state_(std::make_unique<State>(out)) {
  State& s = *state_;
  const PdfFont& font = pdf_font();
  s.failed = !font.status.ok() ? font.status : out.status();
  if (!s.failed.ok()) return;
  const PageSize page = page_size(paper);
  s.surface = cairo_pdf_surface_create_for_stream(write_to, &out, page.width, page.height);
  cairo_pdf_surface_set_metadata(s.surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(s.surface, CAIRO_PDF_METADATA_CREATOR, "Cadenzo");
  s.cr = cairo_create(s.surface);
  set_font(s.cr, font);
}

PdfPages::~PdfPages() {
  if (state_->cr) cairo_destroy(state_->cr);
  if (state_->surface) cairo_surface_destroy(state_->surface);
}

void PdfPages::add(const Sheet& sheet) {
  if (!state_->cr) return;
  const PdfFont& font = pdf_font();
  const double left = left_margin(paper_), top = top_margin(paper_);
  std::array<DrawnLine, kSheetLines> lines;
  for (const Mark& m : sheet.marks) {
    if (blank_glyph(m.byte)) continue;
    DrawnLine& line = lines[m.line - 1];
    line.glyphs.push_back({font.glyph[m.byte], left + (m.column - 1) * kCellWidth,
                           top + (m.line - 1) * kLineHeight + font.baseline});
    if (line.text.size() < m.column) line.text.resize(m.column, ' ');
    if (line.text[m.column - 1] == ' ') line.text[m.column - 1] = static_cast<char>(m.byte);
  }
  for (const DrawnLine& line : lines) {
    if (!line.glyphs.empty()) show_line(state_->cr, line);
  }
  cairo_show_page(state_->cr);
}

Status PdfPages::finish() {
  State& s = *state_;
  if (!s.failed.ok()) return s.failed;
  cairo_destroy(s.cr);
  s.cr = nullptr;
  cairo_surface_finish(s.surface);
  const cairo_status_t status = cairo_surface_status(s.surface);
  cairo_surface_destroy(s.surface);
  s.surface = nullptr;
  if (!s.out.status().ok()) return s.out.status();
  if (status != CAIRO_STATUS_SUCCESS)
    return Status::failure(std::string("draw the PDF: ") + cairo_status_to_string(status));
  return s.out.commit();
}

namespace {

// Reads the next bytes of the printer stream: by position, from its start
// whatever the descriptor's offset, or, where it has none (a pipe, a
// terminal), as they come. The count, 0 at the end, -1 with errno set.
ssize_t read_stream(int from, char* into, std::size_t n, off_t at, bool* positioned) {
  for (;;) {
    const ssize_t got = *positioned ? pread(from, into, n, at) : ::read(from, into, n);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (errno != ESPIPE || !*positioned) return -1;
    *positioned = false;
  }
}

Status too_long(std::int64_t limit) {
  return Status::failure("the printer stream is longer than " +
                         size_text(static_cast<std::uint64_t>(limit)) +
                         ", the most laid out as a PDF");
}

// A file longer than the limit is refused before any of it is read.
bool longer_than(int from, std::int64_t limit) {
  struct stat st {};
  return fstat(from, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > limit;
}

}  // namespace

}  // namespace report_detail

using namespace report_detail;

Status write_pdf(int from, OutputFile& out, PaperSize size, std::span<const std::int64_t> printouts,
                 std::int64_t limit) {
  if (longer_than(from, limit)) return too_long(limit);
  PdfPages pages(out, base_name(out.path()), size);
  Paper paper([&](const Sheet& sheet) { pages.add(sheet); });
  static char chunk[64 * 1024];
  auto next_start = printouts.begin();
  bool positioned = true;
  for (std::int64_t at = 0;;) {
    // Each read stops where the next printout begins, so that its first
    // byte lands on a sheet of its own.
    while (next_start != printouts.end() && *next_start <= at) {
      if (*next_start++ == at) paper.start_printout();
    }
    std::size_t want = sizeof chunk;
    if (next_start != printouts.end())
      want = std::min<std::size_t>(want, static_cast<std::size_t>(*next_start - at));
    const ssize_t n = read_stream(from, chunk, want, at, &positioned);
    if (n < 0) return Status::from_errno(errno, "read the printer stream");
    if (n == 0) break;
    at += n;
    if (at > limit) return too_long(limit);
    paper.feed({chunk, static_cast<std::size_t>(n)});
  }
  paper.end();
  return pages.finish();
}

Status write_pdf(int from, const std::string& path, PaperSize size,
                 std::span<const std::int64_t> printouts) {
  OutputFile out(path, {}, OutputFile::Fifo::kNoWait);
  return write_pdf(from, out, size, printouts);
}

}  // namespace cz
