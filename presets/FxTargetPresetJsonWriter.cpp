/*
 * Turns a preset into JSON text with a fixed layout of two spaces per level, keeping small objects
 * on a single line. serializeFxTargetPresetJson creates one LayoutWriter and passes it down
 * through the write functions, which append to its string, so the order of calls is the order of
 * keys in the text. No tree is built and nesting is not checked: callers pass the indentation and
 * say whether a line is the last of its siblings, which decides the comma. Schema version 6 has a
 * slightly different set of keys, and that choice travels down as the legacy flag.
 */
#include "presets/FxTargetPresetJson.h"

#include "model/NumberText.h"
#include "presets/FxTargetPresetSpellings.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tonvik {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Quotes a text. Only the quote, the backslash and the control bytes are escaped; every
// byte from 32 up, UTF-8 included, is copied unchanged.
void escapeJson(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            // Where char is signed, the bytes of a UTF-8 sequence are negative; without the cast
            // they would count as less than 32 and be escaped.
            if (static_cast<unsigned char>(c) < 32) {
                const auto byte = static_cast<unsigned char>(c);
                out += "\\u00";
                out.push_back(kHexDigits[byte >> 4]);
                out.push_back(kHexDigits[byte & 0xF]);
            } else {
                out.push_back(c);
            }
            break;
        }
    }
    out.push_back('"');
}

// Builds the text line by line; a line followed by a sibling ends with a comma.
class LayoutWriter {
  public:
    // Moves the text out rather than copying it, so the writer is finished after this call.
    std::string take() { return std::move(out_); }

    // Starts a line at the given indentation with a key, a colon and one space.
    void key(std::size_t indent, std::string_view name) {
        out_.append(indent, ' ');
        escapeJson(out_, name);
        out_ += ": ";
    }
    void open(std::size_t indent, char bracket) {
        out_.append(indent, ' ');
        out_.push_back(bracket);
        out_.push_back('\n');
    }
    // Here last speaks of the whole object or array among its own siblings, not of the final
    // member inside it.
    void close(std::size_t indent, char bracket, bool last) {
        out_.append(indent, ' ');
        out_.push_back(bracket);
        endLine(last);
    }
    // JSON allows no comma before a closing bracket, so whoever writes the final sibling must pass
    // true, and the others false.
    void endLine(bool last) { out_ += last ? "\n" : ",\n"; }

    void text(std::string_view value) { escapeJson(out_, value); }
    void number(double value) { appendDouble(out_, value); }
    // Nothing is escaped here, so this is for punctuation and ready JSON text; preset strings go
    // through text.
    void raw(std::string_view value) { out_ += value; }

    // One member of a one-line object: its key, a colon, one space and the value written
    // by the caller; members after the first are preceded by a comma and one space.
    void inlineKey(std::string_view name, bool first) {
        if (!first) {
            out_ += ", ";
        }
        escapeJson(out_, name);
        out_ += ": ";
    }

  private:
    std::string out_;
};

void writeTextLine(LayoutWriter& w, std::size_t indent, std::string_view key,
                   std::string_view value, bool last) {
    w.key(indent, key);
    w.text(value);
    w.endLine(last);
}

void writePlugin(LayoutWriter& w, const FxPluginIdentity& plugin) {
    w.key(2, "plugin");
    // The key has left its line unfinished after the colon, so the brace is added raw; open would
    // indent it once more.
    w.raw("{\n");
    writeTextLine(w, 4, "fx_ident", plugin.fxIdent, false);
    writeTextLine(w, 4, "display_name", plugin.displayName, false);
    writeTextLine(w, 4, "vendor", plugin.vendor, false);
    writeTextLine(w, 4, "product_name", plugin.productName, true);
    w.close(2, '}', false);
}

void writeProcessorState(LayoutWriter& w, const std::optional<FxProcessorState>& state) {
    w.key(2, "processor_state");
    // An absent state is still written, as null, so the key itself stays in the file.
    if (!state) {
        w.raw("null");
    } else {
        w.raw("{");
        w.inlineKey("kind", true);
        w.text(processorStateKindSpelling(state->kind));
        w.inlineKey("base64", false);
        w.text(state->base64);
        w.raw("}");
    }
    w.endLine(false);
}

void writeBandTypes(LayoutWriter& w, const std::optional<std::vector<ReaEqBandType>>& types) {
    w.key(2, "reaeq_band_types");
    // Absent and empty stay apart: no list gives null, an empty list gives [].
    if (!types) {
        w.raw("null");
    } else {
        w.raw("[");
        for (std::size_t i = 0; i < types->size(); ++i) {
            if (i > 0) {
                w.raw(", ");
            }
            w.text(reaEqBandTypeSpelling((*types)[i]));
        }
        w.raw("]");
    }
    w.endLine(false);
}

void writeContinuous(LayoutWriter& w, const std::optional<PortableContinuousSearchSetup>& setup) {
    w.key(8, "continuous");
    if (!setup) {
        w.raw("null");
    } else {
        w.raw("{");
        w.inlineKey("minimum", true);
        w.number(setup->minimum);
        w.inlineKey("maximum", false);
        w.number(setup->maximum);
        w.inlineKey("center", false);
        w.number(setup->center);
        w.raw("}");
    }
    w.endLine(false);
}

void writeDiscrete(LayoutWriter& w, const std::optional<PortableDiscreteSearchSetup>& setup,
                   bool last) {
    // Three layouts are mixed here: the block spreads over several lines, while current and each
    // pill take one line. The caller decides last, because a version 6 file has one more key after
    // this one.
    w.key(8, "discrete");
    if (!setup) {
        w.raw("null");
        w.endLine(last);
        return;
    }
    w.raw("{\n");
    w.key(10, "current");
    w.raw("{");
    w.inlineKey("value", true);
    w.number(setup->currentValue);
    w.inlineKey("formatted_label", false);
    w.text(setup->currentFormattedLabel);
    w.raw("}");
    w.endLine(false);
    w.key(10, "pills");
    w.raw("[\n");
    for (std::size_t i = 0; i < setup->pills.size(); ++i) {
        const PortableDiscreteValuePill& pill = setup->pills[i];
        // Twelve spaces put a pill one level below its key at 10. They are written raw because
        // open would end the line right after the brace.
        w.raw("            {");
        w.inlineKey("value", true);
        w.number(pill.value);
        w.inlineKey("weight", false);
        w.number(pill.weight);
        w.inlineKey("formatted_label", false);
        w.text(pill.formattedLabel);
        w.raw("}");
        // With three pills, i = 2 alone makes 3 == 3 and drops the comma. With no pills the loop
        // is skipped, and the brackets stand on two lines with nothing between them.
        w.endLine(i + 1 == setup->pills.size());
    }
    w.close(10, ']', true);
    w.close(8, '}', last);
}

// Version 6 files end every search object with the legacy Probe key, which is always null
// when written.
void writeSearch(LayoutWriter& w, const PortableTargetSearchSetup& search, bool legacy) {
    w.key(6, "search");
    w.raw("{\n");
    writeTextLine(w, 8, "active_mode", searchModeSpelling(search.activeMode), false);
    writeContinuous(w, search.continuous);
    // Without the probe line the discrete block closes the search object, so it is last exactly
    // when the file is not legacy.
    writeDiscrete(w, search.discrete, !legacy);
    if (legacy) {
        w.key(8, "probe");
        w.raw("null");
        w.endLine(true);
    }
    w.close(6, '}', true);
}

void writeMember(LayoutWriter& w, const FxTargetPresetMember& member, bool legacy, bool last) {
    w.open(4, '{');
    writeTextLine(w, 6, "kind", memberKindSpelling(member.kind), false);
    // For other kinds the key is left out altogether, not written as null.
    if (member.kind == FxTargetPresetMemberKind::Parameter) {
        writeTextLine(w, 6, "parameter_ident", member.parameterIdent, false);
    }
    writeTextLine(w, 6, "parameter_name", member.parameterName, false);
    writeSearch(w, member.search, legacy);
    w.close(4, '}', last);
}

} // namespace

// Writes whatever it is given and reports no failure. In the library, storableText validates the
// preset before this call and reads the text back after it.
std::string serializeFxTargetPresetJson(const FxTargetPreset& preset) {
    const bool legacy = preset.schemaVersion == 6;
    LayoutWriter w;
    w.raw("{\n");
    writeTextLine(w, 2, "schema", kFxTargetPresetSchema, false);
    w.key(2, "version");
    w.raw(formatInteger(preset.schemaVersion));
    w.endLine(false);
    writeTextLine(w, 2, "name", preset.name, false);
    writePlugin(w, preset.plugin);
    // A version 6 file has no such key, not even as null, and a state held by the preset is then
    // left unwritten.
    if (!legacy) {
        writeProcessorState(w, preset.processorState);
    }
    writeBandTypes(w, preset.reaEqBandTypes);
    w.key(2, "members");
    w.raw("[\n");
    for (std::size_t i = 0; i < preset.members.size(); ++i) {
        writeMember(w, preset.members[i], legacy, i + 1 == preset.members.size());
    }
    w.close(2, ']', true);
    w.raw("}\n");
    return w.take();
}

} // namespace tonvik
