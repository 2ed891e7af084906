/*
 * Hashes the text into a seed and draws once from each table, all on a single generator.
 */
#include "ui/patch/verses.hpp"

#include <cstdint>
#include <span>

#include "ui/visual_random.hpp"

namespace tovra::ui {

constinit const std::array<std::string_view, 15> TOVRA_LINE1 = {
    "春の風", "夏の月", "秋の暮", "冬の朝", "古池や",
    "朝の露", "山ざくら", "雪の夜", "五月雨", "夕立や",
    "菜の花や", "木枯らし", "春の雨", "星月夜", "花の雲",
};

constinit const std::array<std::string_view, 14> TOVRA_LINE2 = {
    "かわずとびこむ", "鐘がひびいて", "川にゆれる灯", "花びらが散る",
    "しずかな駅で", "雲はながれて", "お茶のかおりが", "波はしずかに",
    "小舟がゆれて", "月かげふたつ", "風に吹かれて", "時計がとまる",
    "田んぼの道を", "雨だれかぞえ",
};

constinit const std::array<std::string_view, 14> TOVRA_LINE3 = {
    "夢の跡", "花の雲", "ひとりきり", "秋の暮", "遠い空", "静けさや", "春の風",
    "消えてゆく", "夜の底", "水の色", "夕焼けて", "星ひとつ", "また明日", "影法師",
};

namespace {
// Fits in 32 bits, so the cut to a 32-bit seed below loses none of it.
constexpr std::uint64_t kSeedMix = 0x1FACE1;
}  // namespace

Verse tovra_for_path(std::string_view text) {
    VisualRng rng(static_cast<std::uint32_t>(salted_hash(text) ^ kSeedMix));
    Verse v;
    // The three draws share one generator, so their order and the table sizes are part of the
    // result. The views point at string literals, so a verse may outlive `text`.
    v.first = rng.choice(std::span<const std::string_view>(TOVRA_LINE1));
    v.middle = rng.choice(std::span<const std::string_view>(TOVRA_LINE2));
    v.last = rng.choice(std::span<const std::string_view>(TOVRA_LINE3));
    return v;
}


}  // namespace tovra::ui
