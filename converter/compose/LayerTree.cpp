#include "compose/LayerTree.h"

#include "common/FormatError.h"
#include "compose/Descriptor.h"

#include <algorithm>

namespace compose {

namespace {

std::string quoted(const std::string& name) { return "layer \"" + name + "\""; }

// A four-character key as the user may read it: printable characters as they are, others in hex.
std::string printableKey(const std::string& key) {
    std::string out;
    for (unsigned char c : key) {
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

common::Reader blockData(const common::ByteSource& source, const TaggedBlock& b) {
    return common::Reader(source, b.offset, b.offset + b.length);
}

// The colour of a solid-colour fill, converted to the document's channels when it was
// picked in another model. Values as stored: 1 is white (RGB, gray) or no ink (CMYK).
std::optional<std::array<float, 4>> fillColor(const DescriptorValue& clr, int channels) {
    float rgb[3] = {0, 0, 0};
    float cmyk[4] = {0, 0, 0, 0};  // ink, 0..1
    bool isCmyk = false;
    if (clr.classId == "RGBC") {
        if (const DescriptorValue* r = clr.find("redFloat")) {
            rgb[0] = float(r->number);
            rgb[1] = float(clr.numberOr("greenFloat", 0));
            rgb[2] = float(clr.numberOr("blueFloat", 0));
        } else {
            rgb[0] = float(clr.numberOr("Rd  ", 0) / 255.0);
            rgb[1] = float(clr.numberOr("Grn ", 0) / 255.0);
            rgb[2] = float(clr.numberOr("Bl  ", 0) / 255.0);
        }
    } else if (clr.classId == "CMYC") {
        isCmyk = true;
        cmyk[0] = float(clr.numberOr("Cyn ", 0) / 100.0);
        cmyk[1] = float(clr.numberOr("Mgnt", 0) / 100.0);
        cmyk[2] = float(clr.numberOr("Ylw ", 0) / 100.0);
        cmyk[3] = float(clr.numberOr("Blck", 0) / 100.0);
        for (int i = 0; i < 3; ++i) rgb[i] = (1 - cmyk[i]) * (1 - cmyk[3]);
    } else if (clr.classId == "Grsc") {
        rgb[0] = rgb[1] = rgb[2] = float(1.0 - clr.numberOr("Gry ", 0) / 100.0);
    } else {
        return std::nullopt;
    }
    std::array<float, 4> out{};
    if (channels == 1) {
        out[0] = luminosity(rgb);
    } else if (channels == 3) {
        std::copy(rgb, rgb + 3, out.begin());
    } else if (isCmyk) {
        for (int i = 0; i < 4; ++i) out[i] = 1.0f - cmyk[i];
    } else {
        // A colour picked as RGB in a CMYK document: the simplest separation.
        const float k = 1.0f - std::max({rgb[0], rgb[1], rgb[2]});
        for (int i = 0; i < 3; ++i) out[i] = k >= 1.0f ? 1.0f : 1.0f - (1.0f - rgb[i] - k) / (1.0f - k);
        out[3] = 1.0f - k;
    }
    for (float& v : out) v = std::clamp(v, 0.0f, 1.0f);
    return out;
}

// Layer effects (shadows, glows, strokes...) that are switched on.
bool hasActiveEffects(const common::ByteSource& source, const LayerRecord& r) {
    const TaggedBlock* b = r.block("lfx2");
    if (!b) b = r.block("lmfx");
    if (!b || b->length < 8) return false;
    try {
        common::Reader in = blockData(source, *b);
        in.u32();  // object effects version
        in.u32();  // descriptor version
        const DescriptorValue d = readDescriptor(in);
        if (const DescriptorValue* on = d.find("masterFXSwitch"); on && on->number == 0) return false;
        for (const auto& [key, value] : d.items) {
            if (value.type == "Objc" && value.numberOr("enab", 0) != 0) return true;
            for (const DescriptorValue& item : value.list)
                if (item.numberOr("enab", 0) != 0) return true;
        }
        return false;
    } catch (const common::FormatError&) {
        return true;  // unreadable effects: say so rather than stay silent
    }
}

// The descriptor Photoshop keeps beside the brightness/contrast block says whether the layer
// uses the legacy (linear) formula.
bool usesLegacyBrightness(const common::ByteSource& source, const LayerRecord& r) {
    const TaggedBlock* b = r.block("CgEd");
    if (!b || b->length < 4) return false;
    try {
        common::Reader in = blockData(source, *b);
        in.u32();  // descriptor version
        return readDescriptor(in).numberOr("useLegacy", 0) != 0;
    } catch (const common::FormatError&) {
        return false;
    }
}

void classify(const common::ByteSource& source, const LayerRecord& r, int channels, LayerNode& node,
              std::vector<std::string>& warnings) {
    node.record = &r;
    node.name = r.name;
    node.opacity = r.opacity / 255.0f;
    node.clipped = r.clipped;
    node.visible = !r.hidden();
    if (auto mode = blendModeFromKey(r.blendKey)) {
        node.mode = *mode;
    } else {
        warnings.push_back(quoted(r.name) + ": unknown blend mode \"" + printableKey(r.blendKey) + "\", painted as normal");
    }
    if (const TaggedBlock* b = r.block("iOpa"); b && b->length >= 1) node.fill = blockData(source, *b).u8() / 255.0f;

    if (node.visible && hasActiveEffects(source, r))
        warnings.push_back(quoted(r.name) + ": layer effects (shadows, glows, strokes...) are not painted; "
                                            "the layer is painted without them (save the document with Maximize Compatibility for an exact page)");
    // Fill layers (solid colour, gradient, pattern) and shape layers normally carry the
    // raster Photoshop rendered from them; that raster is what the page shows.
    const bool hasRaster = !r.bounds.empty() && r.channel(0) && r.channel(0)->length > 2;
    const bool isFill = r.block("SoCo") || r.block("GdFl") || r.block("PtFl");
    if (isFill && hasRaster) return;
    // Without that raster, a shape's outline exists only as a vector path, which is not drawn here.
    if (isFill && (r.block("vmsk") || r.block("vsms"))) {
        node.kind = LayerKind::Unsupported;
        node.unsupported = "shape layer stored without its pixels (only as a vector outline)";
        return;
    }
    for (const TaggedBlock& b : r.blocks) {
        if (const char* kind = Adjustment::unsupportedKind(b.key)) {
            node.kind = LayerKind::Unsupported;
            node.unsupported = kind;
            return;
        }
        std::string note;
        std::optional<Adjustment> adj;
        try {
            adj = Adjustment::fromBlock(b.key, blockData(source, b), channels, note);
        } catch (const common::FormatError&) {
            node.kind = LayerKind::Unsupported;
            node.unsupported = "adjustment whose settings are cut short (damaged)";
            return;
        }
        if (adj) {
            node.kind = LayerKind::Adjustment;
            node.adjustment = std::move(adj);
            // Brightness/contrast set to "Use Legacy" is exactly the formula painted.
            if (b.key == "brit" && usesLegacyBrightness(source, r)) note.clear();
            if (!note.empty() && node.visible) warnings.push_back(quoted(r.name) + ": " + note);
            return;
        }
        if (!note.empty()) {
            node.kind = LayerKind::Unsupported;
            node.unsupported = b.key == "curv" ? "curves adjustment (" + note + ")" : note;
            return;
        }
    }
    if (const TaggedBlock* b = r.block("SoCo")) {
        try {
            common::Reader in = blockData(source, *b);
            in.u32();  // descriptor version
            const DescriptorValue d = readDescriptor(in);
            const DescriptorValue* clr = d.find("Clr ");
            if (auto c = clr ? fillColor(*clr, channels) : std::nullopt) {
                node.kind = LayerKind::SolidColor;
                node.color = *c;
                return;
            }
        } catch (const common::FormatError&) {
        }
        node.kind = LayerKind::Unsupported;
        node.unsupported = "solid color fill layer in a color model this painter does not read";
        return;
    }
}

int sectionType(const common::ByteSource& source, const LayerRecord& r, std::string& blendKey) {
    const TaggedBlock* b = r.block("lsct");
    if (!b) b = r.block("lsdk");
    if (!b || b->length < 4) return 0;
    common::Reader in = blockData(source, *b);
    const int type = in.i32();
    if (in.remaining() >= 8 && in.tag4() == "8BIM") blendKey = in.tag4();
    return type;
}

}  // namespace

LayerTree buildLayerTree(const common::ByteSource& source, const std::vector<LayerRecord>& records, int channels) {
    LayerTree tree;
    // Records come bottom first: a group opens with its (hidden) end marker and closes with
    // the record that carries the group's name and settings.
    std::vector<std::vector<LayerNode>> stack(1);
    for (const LayerRecord& r : records) {
        std::string groupBlend;
        const int type = sectionType(source, r, groupBlend);
        if (type == 3) {
            stack.emplace_back();
            tree.depth = std::max(tree.depth, int(stack.size()) - 1);
            continue;
        }
        LayerNode node;
        if (type == 1 || type == 2) {
            classify(source, r, channels, node, tree.warnings);
            node.kind = LayerKind::Group;
            if (auto mode = blendModeFromKey(groupBlend.empty() ? r.blendKey : groupBlend)) node.mode = *mode;
            if (stack.size() > 1) {
                node.children = std::move(stack.back());
                stack.pop_back();
            }
        } else {
            classify(source, r, channels, node, tree.warnings);
        }
        stack.back().push_back(std::move(node));
    }
    // Unclosed groups (a damaged or unusual file): keep their layers at the top level.
    while (stack.size() > 1) {
        auto orphans = std::move(stack.back());
        stack.pop_back();
        for (auto& n : orphans) stack.back().push_back(std::move(n));
    }
    tree.top = std::move(stack.back());
    return tree;
}

}  // namespace compose
