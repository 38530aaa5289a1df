// Mutations of the restart file a run starts from: the file a run of the unchanged plan
// wrote (its description asks for one), damaged in its named blocks, the state after the
// file's last section (the sections' lateral flows, the lateral structures' 2D cells and
// gate and culvert groups, the finite-volume network, the 2D areas' step results, the
// solvers' step-to-step states). The
// mutant's run starts from the damaged file instead of its starting profile.
//
// Draws: a block left out, a block under the name of another one, one 4-byte word of a
// block (its head or its body) set to what a damaged value reads as (a float that is not
// finite, the largest float, 0, -1, a count one off or negated, extreme integers), the
// file cut inside its blocks; and in the sections before the blocks (the stages, flows and
// weighting of section A, the counts and records after it, the 2D areas' cells and faces)
// one word set (to the above, the high word of a double of +-100000 or a float of 5) or the
// file cut there.
#include <algorithm>
#include <string>
#include <vector>

#include "mutate/mutation.h"
#include "planbuilder/fields.h"

namespace wep::mutate {

namespace {

const std::vector<std::string> block_names = {"XSLATQ  ", "LWCELLS ", "LWOPENS ", "FV1DSTAT", "Q2DSTEP ", "STEPSTAT"};
constexpr std::size_t head_bytes = 12;  // C8 name, I4 body length

struct Block {
    std::string name;
    std::size_t at = 0;   // offset of the head
    std::size_t len = 0;  // bytes of the body
};

// The blocks of a restart file: the chain of heads from the first block's to the end of
// the file (none when no chain of known names reaches the end exactly).
std::vector<Block> blocks_of(const std::vector<uint8_t>& b) {
    const std::string first = block_names[0];
    for (std::size_t start = 0; start + head_bytes <= b.size(); ++start) {
        if (std::string(b.begin() + static_cast<long>(start), b.begin() + static_cast<long>(start + 8)) != first) continue;
        std::vector<Block> out;
        std::size_t at = start;
        while (at + head_bytes <= b.size()) {
            const std::string name(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + 8));
            if (std::find(block_names.begin(), block_names.end(), name) == block_names.end()) break;
            const std::size_t len = word_at(b, at + 8);
            if (len > b.size() - at - head_bytes) break;
            out.push_back({name, at, len});
            at += head_bytes + len;
        }
        if (at == b.size() && !out.empty()) return out;
    }
    return {};
}

const Block& block_named(const std::vector<Block>& blocks, const std::string& name) {
    for (const Block& k : blocks)
        if (k.name == name) return k;
    throw StaleMutation("the restart file holds no block \"" + name + "\"");
}

}  // namespace

Mutation random_restart_mutation(const std::vector<uint8_t>& bytes, std::mt19937_64& rng) {
    const std::vector<Block> blocks = blocks_of(bytes);
    if (blocks.empty()) throw StaleMutation("no blocks in the restart file");
    Mutation m;
    const std::size_t r = pick(rng, 12);
    const std::size_t sections = blocks.front().at;  // the bytes of the sections before the blocks
    if (r == 3 && sections > 0) {  // cut inside the sections (a file cut short before its blocks)
        m["section"] = "sections";
        m["op"] = "truncate";
        m["value"] = pick(rng, sections);
        m["was"] = bytes.size();
        return m;
    }
    if ((r == 4 || r == 5) && sections >= 4) {  // a word of the sections: a stage, theta, a velocity, a count
        const std::size_t off = pick(rng, sections - 3);
        const uint32_t was = word_at(bytes, off);
        const uint32_t choices[] = {
            0x7FC00000u,  // NaN
            0x7F7FFFFFu,  // the largest float
            0x7FF00000u,  // the high word of an infinite double
            0x40F86A00u,  // the high word of a double of 100000 (a stage far above its place)
            0xC0F86A00u,  // the high word of a double of -100000 (far below it)
            0x40A00000u,  // 5.0 as a float (a weighting beyond its range)
            0u,           // zero
            0xFFFFFFFFu,  // -1
        };
        uint32_t w = was;
        while (w == was) w = choices[pick(rng, sizeof choices / sizeof choices[0])];
        m["section"] = "sections";
        m["op"] = "set";
        m["offset"] = off;
        m["value"] = word_hex(w);
        m["was"] = word_hex(was);
        return m;
    }
    const Block& k = blocks[pick(rng, blocks.size())];
    m["block"] = k.name;
    if (r == 0) {  // left out
        m["op"] = "drop";
        return m;
    }
    if (r == 1) {  // under another block's name
        std::string to = k.name;
        while (to == k.name) to = block_names[pick(rng, block_names.size())];
        m["op"] = "rename";
        m["value"] = to;
        return m;
    }
    if (r == 2) {  // cut inside the blocks
        const std::size_t keep = blocks.front().at + pick(rng, bytes.size() - blocks.front().at);
        m["op"] = "truncate";
        m["value"] = keep;
        m["was"] = bytes.size();
        return m;
    }
    // a word of the block: its length, a count or a value of its body
    const std::size_t words = (k.len + 4) / 4;
    const std::size_t off = k.at + 8 + 4 * pick(rng, words);
    const uint32_t was = word_at(bytes, off);
    const auto iv = static_cast<int32_t>(was);
    const uint32_t choices[] = {
        0x7FC00000u,                     // NaN
        0x7F800000u,                     // +Inf
        0xFF800000u,                     // -Inf
        0x7F7FFFFFu,                     // the largest float
        0x7FF00000u,                     // the high word of an infinite double
        0u,                              // zero
        0xFFFFFFFFu,                     // -1
        static_cast<uint32_t>(iv + 1),   // a count one off
        static_cast<uint32_t>(-iv),      // negated
        0x7FFFFFFFu,                     // largest int
        0x80000000u,                     // smallest int
    };
    uint32_t w = was;
    while (w == was) w = choices[pick(rng, sizeof choices / sizeof choices[0])];
    m["op"] = "set";
    m["offset"] = off;
    m["value"] = word_hex(w);
    m["was"] = word_hex(was);
    return m;
}

void apply_restart_mutation(std::vector<uint8_t>& bytes, const Mutation& m) {
    const std::string op = m.value("op", "");
    if (op == "truncate" && m.value("section", "") == "sections") {
        // a cut inside the sections before the blocks: it takes the blocks away whatever
        // they hold, so only the sections' own length is checked (the blocks grow as the
        // solvers keep more states from step to step)
        const std::vector<Block> blocks = blocks_of(bytes);
        const std::size_t keep = m.value("value", std::size_t{0});
        if (blocks.empty() || keep >= blocks.front().at) throw StaleMutation("bad restart mutation " + m.dump());
        bytes.resize(keep);
        return;
    }
    if (op == "truncate") return apply_cut_mutation(bytes, m, "restart");
    if (op == "drop" || op == "rename") {
        const Block& k = block_named(blocks_of(bytes), m.value("block", ""));
        if (op == "drop") {
            bytes.erase(bytes.begin() + static_cast<long>(k.at), bytes.begin() + static_cast<long>(k.at + head_bytes + k.len));
        } else {
            const std::string to = m.value("value", "");
            if (to.size() != 8) throw StaleMutation("bad restart mutation " + m.dump());
            std::copy(to.begin(), to.end(), bytes.begin() + static_cast<long>(k.at));
        }
        return;
    }
    // a word of the file, at any byte offset (the file's items are not aligned to 4 bytes)
    apply_word_mutation(bytes, m, "restart", false);
}

std::string restart_start_unsteady(const std::string& unsteady, const std::string& restart_path) {
    namespace pb = ::wep::planbuilder;
    std::vector<std::string> lines;
    for (std::size_t a = 0; a < unsteady.size();) {
        const std::size_t e = std::min(unsteady.find('\n', a), unsteady.size());
        lines.push_back(unsteady.substr(a, e - a));
        a = e + 1;
    }
    std::string out;
    bool is_write = false, is_start = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.rfind("Restart files", 0) == 0) {  // no restart file written by the mutant's run
            out += l.substr(0, 26) + pb::logical_field(false) + pb::logical_field(false) + "\n";
            if (i + 1 < lines.size() && lines[i + 1].rfind("Restart time", 0) == 0) ++i;
            is_write = true;
        } else if (l == "RESTART" && i + 1 < lines.size()) {
            out += l + "\n" + pb::logical_field(true) + "\nRestart file name\n" + restart_path + "\n";
            ++i;
            if (i + 2 < lines.size() && lines[i + 1] == "Restart file name") i += 2;  // the plan's own
            is_start = true;
        } else {
            out += l + "\n";
        }
    }
    if (!is_write || !is_start) throw StaleMutation("the unsteady-flow file holds no restart lines");
    return out;
}

}  // namespace wep::mutate
