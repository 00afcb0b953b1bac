/*
 * Runs the controller's materializeFactoryPreset against a scripted host and a template file on
 * disk. A FactoryScene starts without a template; a test installs one, alters the template, the
 * host or the destination, and then materializes. The outcome has three forms: an empty optional
 * when nothing is offered, a result with status invalid when the template is refused, and done
 * when the preset was added to the library. Several tests also check that a refusal left no
 * library folder or entry behind.
 */
#include "presets/FxTargetPresetController.h"
#include "presets/FxTargetPresetJson.h"
#include "tests/presets/FactoryPresetTemplate.h"
#include "tests/presets/PresetControllerScene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::ControllerScene;
using fixture::factoryTemplate;
using fixture::kReaEq;
using fixture::PresetFolderTest;
using Library = FxPresetLibraryStatus;

// The size limit is inclusive: a template of exactly 1048576 bytes is read, one of 1048577 is
// refused.
constexpr std::size_t kMebibyte = 1024 * 1024;
// Expected for a template that was read but rejected on its content. Unreadable or oversized files
// get another message, so the text shows which step refused.
const std::string kInvalid = "Factory preset template is invalid";
struct FactoryScene : ControllerScene {
    FxInstanceReference reaEq;

    FactoryScene() { reaEq = host.addFxInstance("T3", "F3", kReaEq).reference; }

    std::filesystem::path templatePath() const {
        return root / "Tonvik" / "Factory Preset Templates" / "Tone Finder with LP and HP.json";
    }
    void install(const std::string& bytes) const { PresetFolderTest::write(templatePath(), bytes); }
    void install(const FxTargetPreset& preset) const {
        install(serializeFxTargetPresetJson(preset));
    }
    // Callers must tell an empty optional (no factory preset applies here) from a result whose
    // status is invalid (one applies but was refused).
    std::optional<FxPresetLibraryMutationResult> materialize() {
        return controller.materializeFactoryPreset(reaEq);
    }
};

TEST(FxTargetPresetFactoryPreset, AddsTheTemplateUnderTheDestinationsIdentity) {
    FactoryScene scene;
    scene.install(factoryTemplate());
    const std::optional<FxPresetLibraryMutationResult> result = scene.materialize();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, Library::done) << result->message;
    ASSERT_EQ(scene.controller.lastScan().entries.size(), 1u);
    const FxTargetPreset& added = scene.controller.lastScan().entries[0].preset;
    EXPECT_EQ(added.name, "Tone Finder with LP and HP");
    // The template carries an identifier of its own, and one holding kReaEq's is refused (see
    // OtherIdentifier below), so this match proves that the destination's identity was written
    // into the preset.
    EXPECT_EQ(added.plugin.fxIdent, kReaEq.fxIdent);
    EXPECT_EQ(added.plugin.displayName, kReaEq.displayName);
    EXPECT_EQ(added.plugin.vendor, kReaEq.vendor);
    EXPECT_EQ(added.plugin.productName, kReaEq.productName);
    EXPECT_EQ(added.members.size(), 22u);
    // The destination has to be resolved through its reference alone, without listing the host's
    // instances.
    EXPECT_EQ(scene.host.callCount("enumerateEligibleFxInstances"), 0u);
}

// ReaEQ as the Windows or the macOS plug-in, wherever it lives; nothing else.
TEST(FxTargetPresetFactoryPreset, OnlyAReaEqIdentifierUnderSomeFolderQualifies) {
    // Each refused entry breaks one condition: no folder before the file name, different letter
    // case, another number after the '<' (it ends in 720, not 729), and a separator after the
    // number.
    const std::vector<std::pair<std::string, bool>> identifiers = {
        {"C:\\Program Files\\REAPER\\Plugins\\FX\\reaeq.dll<1919247729", true},
        {"/Applications/REAPER.app/Contents/Plugins/FX/reaeq.vst.dylib<1919247729", true},
        {"reaeq.vst.dylib<1919247729", false},
        {"/Applications/REAPER.app/Contents/Plugins/FX/ReaEQ.vst.dylib<1919247729", false},
        {"/FX/reaeq.vst.dylib<1919247720", false},
        {"/FX/reaeq.vst.dylib<1919247729/", false},
    };
    for (const auto& [identifier, qualifies] : identifiers) {
        SCOPED_TRACE(identifier);
        FactoryScene scene;
        scene.install(factoryTemplate());
        // The identifier changes in the host after reaEq was taken, so the controller must read
        // the plug-in identity at the time of the call.
        scene.host.fxInstance("F3").plugin->fxIdent = identifier;
        EXPECT_EQ(scene.materialize().has_value(), qualifies);
    }
}

TEST(FxTargetPresetFactoryPreset, OffersNothingWithoutTemplatePathOrDestination) {
    FactoryScene scene;
    EXPECT_FALSE(scene.materialize()); // no template installed
    scene.install(factoryTemplate());
    FxInstanceReference elsewhere = scene.reaEq;
    // Only the location differs from a reference that would succeed, so the empty result is due to
    // it.
    elsewhere.location = static_cast<FxInstanceLocation>(2);
    EXPECT_FALSE(scene.controller.materializeFactoryPreset(elsewhere));
    scene.host.fxInstance("F3").plugin.reset();
    EXPECT_FALSE(scene.materialize());
    // The plug-in is put back so that the missing resource path is the only obstacle left.
    scene.host.fxInstance("F3").plugin = kReaEq;
    scene.host.resourcePath.reset();
    EXPECT_FALSE(scene.materialize());
}

TEST(FxTargetPresetFactoryPreset, ATemplateOfOneMebibyteIsReadAndOneByteMoreIsNot) {
    FactoryScene scene;
    const std::string text = serializeFxTargetPresetJson(factoryTemplate());
    // Trailing spaces are valid JSON whitespace, so padding changes the size and nothing else. The
    // subtraction is unsigned and needs the text to be shorter than the limit.
    scene.install(text + std::string(kMebibyte - text.size(), ' '));
    ASSERT_EQ(std::filesystem::file_size(scene.templatePath()), kMebibyte);
    EXPECT_EQ(scene.materialize()->status, Library::done);

    FactoryScene larger;
    larger.install(text + std::string(kMebibyte + 1 - text.size(), ' '));
    const std::optional<FxPresetLibraryMutationResult> refused = larger.materialize();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, Library::invalid);
    EXPECT_EQ(refused->message, "Factory preset template is unreadable or oversized");
    EXPECT_FALSE(std::filesystem::exists(larger.folder()));
}

// A folder under the template's name exists but has no size to read.
TEST(FxTargetPresetFactoryPreset, ATemplateThatIsNoFileIsUnreadable) {
    FactoryScene scene;
    std::filesystem::create_directories(scene.templatePath());
    EXPECT_EQ(scene.materialize()->message, "Factory preset template is unreadable or oversized");
}

struct TemplateVariant {
    std::string label;
    std::function<void(FxTargetPreset&)> edit;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TemplateVariant; otherwise failures would not show the label.
void PrintTo(const TemplateVariant& variant, std::ostream* out) {
    *out << variant.label;
}

class FxTargetPresetFactoryTemplate : public ::testing::TestWithParam<TemplateVariant> {};

TEST_P(FxTargetPresetFactoryTemplate, IsRefusedAsInvalid) {
    FactoryScene scene;
    FxTargetPreset preset = factoryTemplate();
    GetParam().edit(preset);
    scene.install(preset);
    const std::optional<FxPresetLibraryMutationResult> result = scene.materialize();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, Library::invalid);
    EXPECT_EQ(result->message, kInvalid);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, FxTargetPresetFactoryTemplate,
    ::testing::Values(
        TemplateVariant{"TwentyOneMembers", [](FxTargetPreset& p) { p.members.pop_back(); }},
        TemplateVariant{"TwentyThreeMembers",
                        [](FxTargetPreset& p) {
                            p.members.push_back(p.members.back());
                            // The copied member gets an identifier of its own; left as a duplicate
                            // it would be refused for that, not for the count of 23.
                            p.members.back().parameterIdent = "22:Band";
                        }},
        TemplateVariant{"Version6",
                        [](FxTargetPreset& p) {
                            p.schemaVersion = 6;
                            // A version 6 file may not contain a processor state. Removing it
                            // keeps the file readable, so that the version itself is what gets
                            // refused.
                            p.processorState.reset();
                        }},
        TemplateVariant{"OtherName", [](FxTargetPreset& p) { p.name = "Tone Finder"; }},
        TemplateVariant{"OtherIdentifier",
                        [](FxTargetPreset& p) { p.plugin.fxIdent = kReaEq.fxIdent; }},
        TemplateVariant{
            "VstChunkState",
            [](FxTargetPreset& p) { p.processorState->kind = FxProcessorStateKind::VstChunk; }},
        TemplateVariant{"SevenBands", [](FxTargetPreset& p) { p.reaEqBandTypes->pop_back(); }},
        TemplateVariant{"NoBands", [](FxTargetPreset& p) { p.reaEqBandTypes.reset(); }}),
    [](const ::testing::TestParamInfo<TemplateVariant>& info) { return info.param.label; });

TEST(FxTargetPresetFactoryPreset, ATemplateThatDoesNotParseIsInvalid) {
    FactoryScene scene;
    scene.install("{\"schema\": ");
    EXPECT_EQ(scene.materialize()->message, kInvalid);
}

// The setup package carries a placeholder until the product owner supplies the template; an
// install of it must never give a factory preset, nor a file in the library.
TEST(FxTargetPresetFactoryPreset, TheSetupPackagesPlaceholderTemplateIsRefused) {
    std::ifstream placeholder(std::filesystem::path(TONVIK_ASSETS_DIR) /
                                  "Tone Finder with LP and HP.json",
                              std::ios::binary);
    ASSERT_TRUE(placeholder);
    const std::string bytes{std::istreambuf_iterator<char>(placeholder), {}};
    // The expectations below hold for the placeholder only, so the test stops here once the asset
    // no longer contains that word.
    ASSERT_NE(bytes.find("PLACEHOLDER"), std::string::npos);
    FactoryScene scene;
    scene.install(bytes);
    const std::optional<FxPresetLibraryMutationResult> result = scene.materialize();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, Library::invalid);
    EXPECT_EQ(result->message, kInvalid);
    EXPECT_TRUE(scene.controller.lastScan().entries.empty());
}

TEST(FxTargetPresetFactoryPreset, ADestinationOrResourcePathChangingMeanwhileIsRefused) {
    for (const bool pathMoves : {false, true}) {
        FactoryScene scene;
        scene.install(factoryTemplate());
        if (pathMoves) {
            // The hook fires after the first query, when the controller already has the old path.
            // The change is noticed only if the controller asks again before it writes.
            scene.host.afterNamedCall("userResourcePath", 1, [&] {
                scene.host.resourcePath = (scene.root / "elsewhere").string();
            });
        } else {
            scene.host.afterNamedCall("revalidateFxInstance", 1, [&] {
                // The new identifier would qualify as a destination too; the refusal must come
                // from the change, not from an unsuitable plug-in.
                scene.host.fxInstance("F3").plugin->fxIdent = "C:\\FX\\reaeq.dll<1919247729";
            });
        }
        EXPECT_EQ(scene.materialize()->message, "Factory preset destination changed");
        EXPECT_FALSE(std::filesystem::exists(scene.folder()));
    }
}

// Load Recovery refuses the factory preset, but only where one would be offered at all.
TEST(FxTargetPresetFactoryPreset, LoadRecoveryRefusesItOnceTheTemplateQualifies) {
    FactoryScene scene;
    const FxPresetLibraryEntry entry = scene.saved();
    const FxPresetLoadPreflightResult preflight =
        scene.controller.preflightLoad(entry, scene.destination, scene.targets, false, false, {});
    // The first apply runs; afterwards the destination refuses further ones and one parameter
    // identifier has changed, which makes commitLoad end in recoveryRequired, the state this test
    // needs.
    scene.host.afterNamedCall("applyFxProcessorState", 1, [&] {
        scene.destinationFx().refusesApply = true;
        scene.destinationFx().parameterIdents[3] = "ghost";
    });
    ASSERT_EQ(scene.controller.commitLoad(preflight, scene.targets).status,
              FxPresetLoadCommitStatus::recoveryRequired);

    // Recovery is already active here, yet the result is empty: the missing template is found
    // before recovery is considered.
    EXPECT_FALSE(scene.materialize());
    scene.install(factoryTemplate());
    const std::optional<FxPresetLibraryMutationResult> refused = scene.materialize();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, Library::invalid);
    EXPECT_EQ(refused->message, "Factory preset unavailable while Load Recovery is active");
}

} // namespace
} // namespace tonvik
