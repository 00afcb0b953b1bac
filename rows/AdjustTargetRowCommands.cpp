/*
 * Edits the target rows and saves them through the host, with an undo block around each save. An
 * edit copies the list, finds its row in the copy, checks whether the row may change, and alters
 * the copy; the real list is replaced only after the host has saved that copy, so a failed edit
 * leaves it as it was. Edits that also move the host's live value read the prior value first and
 * put it back on failure. Methods report through the error and status texts, and rows fetched by
 * rowForEdit are refused while a gesture is active.
 */
#include "rows/AdjustTargetRowCommands.h"

#include "model/HostAdapter.h"
#include "model/SearchSetupEditing.h"
#include "model/TargetDiscovery.h"
#include "rows/AdjustTargetRowMessages.h"
#include "rows/TargetParticipation.h"

#include <algorithm>
#include <utility>

namespace tonvik {

using namespace rowmessages;

namespace {

constexpr const char* kCouldNotSave = "Target row change could not be saved";
// Used when the save failed and the prior value could not be confirmed as restored either.
constexpr const char* kCouldNotSaveOrRestore =
    "Target row change could not be saved or restore the prior live value";

// The pointer leads into the list passed in, so a change made through it reaches the saved list
// only if that same list is committed. Null when nothing matches; with several matches the first
// wins.
CapturedTarget* firstMatch(AdjustTargetList& list, const std::string& rowId) {
    const auto found =
        std::find_if(list.targets.begin(), list.targets.end(),
                     [&](const CapturedTarget& t) { return matchesStableId(t, rowId); });
    return found == list.targets.end() ? nullptr : &*found;
}

} // namespace

std::string gestureUndoLabel(ContinuousTargetGesture role) {
    switch (role) {
    case ContinuousTargetGesture::Minimum:
        return "Tonvik: Adjust Continuous Minimum";
    case ContinuousTargetGesture::Maximum:
        return "Tonvik: Adjust Continuous Maximum";
    case ContinuousTargetGesture::Center:
        return "Tonvik: Adjust Continuous Center";
    default:
        return "Tonvik: Adjust Continuous Target";
    }
}

// A row answers to two ids: the one rowStableId gives for it and the one derived from its
// identity. Either finds the row, even when the two differ.
bool matchesStableId(const CapturedTarget& target, const std::string& rowId) {
    return rowStableId(target) == rowId || stableTargetId(target.identity) == rowId;
}

// Brings the active discrete setup in line with what the host reports now, editing target in
// place, so callers pass a row of their working copy. A result with applied set also tells them
// that an active discrete setup exists, which is why they dereference it afterwards without a
// check.
SearchSetupEditResult reconcileDiscreteReadback(CapturedTarget& target, HostAdapter& host) {
    if (!target.searchSetup || !activeDiscreteSearchSetup(*target.searchSetup)) {
        return SearchSetupEditResult::refused(kNoActiveDiscrete);
    }
    const std::optional<double> value = host.getTargetValue(target.identity);
    // An unreadable value skips the resolve step, so a failed read and a failed resolve end in the
    // same refusal below.
    const std::optional<ResolvedTargetValue> resolved =
        value ? host.resolveTargetSearchValue(target.identity, *value) : std::nullopt;
    if (!resolved) {
        return SearchSetupEditResult::refused("Host could not resolve the current target value");
    }
    return applyActiveDiscreteReadback(*target.searchSetup, *resolved,
                                       host.targetHasAutomation(target.identity));
}

// --- The undo block ---

AdjustTargetRowCommands::UndoBlock::UndoBlock(HostAdapter& host, std::string label)
    : host_(&host), label_(std::move(label)) {
    // Opens the host's block at once; host_ stays non-null for as long as this object owes the
    // host the matching end call.
    host.beginUndoBlock();
}

// Emptying the source's host_ passes on the duty to close, so its destructor ends nothing.
AdjustTargetRowCommands::UndoBlock::UndoBlock(UndoBlock&& other) noexcept
    : host_(std::exchange(other.host_, nullptr)), label_(std::move(other.label_)) {}

AdjustTargetRowCommands::UndoBlock&
AdjustTargetRowCommands::UndoBlock::operator=(UndoBlock&& other) noexcept {
    // Without this check a self-assignment would close the block it is meant to keep. Otherwise
    // the block held so far is ended as not applied before the other is taken over.
    if (this != &other) {
        close(false);
        host_ = std::exchange(other.host_, nullptr);
        label_ = std::move(other.label_);
    }
    return *this;
}

AdjustTargetRowCommands::UndoBlock::~UndoBlock() {
    // A block left open by an early return or an exception ends as not applied.
    close(false);
}

void AdjustTargetRowCommands::UndoBlock::close(bool applied) {
    // host_ is cleared before the host is called, so later closes do nothing: after close(true),
    // the destructor's close(false) cannot end the block a second time or turn it into a failure.
    if (HostAdapter* host = std::exchange(host_, nullptr)) {
        host->endUndoBlock(label_, applied);
    }
}

// --- Construction and texts ---

AdjustTargetRowCommands::AdjustTargetRowCommands(AdjustTargetList& targets, HostAdapter& host)
    : targets(targets), host(host) {}

AdjustTargetRowCommands::~AdjustTargetRowCommands() {
    // One try at the start; the block is closed and the gesture dropped whatever it gives, so
    // that no undo block outlives the commands.
    if (gesture) {
        restoreGestureStart();
        endGesture(false);
    }
}

// Returns false so that callers can write "return fail(...)". The status text is dropped, leaving
// the error as the one message.
bool AdjustTargetRowCommands::fail(std::string message) {
    status.clear();
    error = std::move(message);
    return false;
}

bool AdjustTargetRowCommands::succeed() {
    // The listen model's edits carry no note, so a success leaves both texts empty.
    error.clear();
    status.clear();
    return true;
}

// Looks in the current list, not in a working copy. A successful commit replaces that list, so the
// pointer must not be kept across one.
CapturedTarget* AdjustTargetRowCommands::findTarget(const std::string& rowId) {
    return firstMatch(targets, rowId);
}

// True means refused, with the error text already set; the caller only has to return.
bool AdjustTargetRowCommands::gestureRefuses() {
    if (!gesture) {
        return false;
    }
    fail("Complete or cancel the active target gesture first");
    return true;
}

// Finds the row to change in the caller's copy. Null means the error text is already set, for an
// active gesture or an unknown id, and the caller returns without adding its own.
CapturedTarget* AdjustTargetRowCommands::rowForEdit(AdjustTargetList& copy,
                                                    const std::string& rowId) {
    if (gestureRefuses()) {
        return nullptr;
    }
    CapturedTarget* row = firstMatch(copy, rowId);
    if (!row) {
        fail(kIdentityUnavailable);
    }
    return row;
}

// --- Availability ---

bool AdjustTargetRowCommands::targetIsExcludedAutomated(const CapturedTarget& target) {
    // The policy alone does not exclude a target; the host must also report automation on it at
    // this moment, so the answer can change between calls.
    return target.automationPolicy == AutomationTargetPolicy::excludeAutomated &&
           host.targetHasAutomation(target.identity);
}

// An empty result means the controls may be used; otherwise it holds the text to show.
std::optional<std::string>
AdjustTargetRowCommands::discreteControlsRefusal(const CapturedTarget& target) {
    if (!target.hidden && !targetIsUnavailable(target, host) &&
        !targetIsExcludedAutomated(target)) {
        return std::nullopt;
    }
    // The text depends on automation alone, so a hidden target that has automation gets the
    // read-only text as well.
    return host.targetHasAutomation(target.identity)
               ? "Automated Discrete Value Pills are read-only"
               : "Discrete controls are unavailable for this target";
}

// Adds the checks for pill edits to rowForEdit. Edits that would move the live value pass
// automatedRefusal, since automation owns that value. Edits that can do without it pass null, and
// an automated target is then refused only if it is hidden, unavailable or excluded by its policy.
CapturedTarget* AdjustTargetRowCommands::discreteRowForEdit(AdjustTargetList& copy,
                                                            const std::string& rowId,
                                                            const char* automatedRefusal) {
    CapturedTarget* row = rowForEdit(copy, rowId);
    if (!row) {
        return nullptr;
    }
    // Comes before the general check so that the caller's more precise text wins.
    if (automatedRefusal && host.targetHasAutomation(row->identity)) {
        fail(automatedRefusal);
        return nullptr;
    }
    if (std::optional<std::string> refusal = discreteControlsRefusal(*row)) {
        fail(std::move(*refusal));
        return nullptr;
    }
    return row;
}

// --- Saving and the live value ---

bool AdjustTargetRowCommands::commit(AdjustTargetList copy, const std::string& label) {
    // The block is opened before the save so that the save falls inside it.
    UndoBlock block(host, label);
    if (!host.saveAdjustTargets(copy)) {
        block.close(false);
        return fail(kCouldNotSave);
    }
    // Reached only after a successful save, so the list in memory never runs ahead of the saved
    // one.
    targets = std::move(copy);
    block.close(true);
    return succeed();
}

// Writes prior and then checks that it took hold. An accepted write is not enough: the value is
// read back, and a value that cannot be read or resolved counts as not restored.
bool AdjustTargetRowCommands::restoreLiveValue(const TargetIdentity& identity, double prior) {
    if (!host.setTargetValue(identity, prior)) {
        return false;
    }
    // Both prior and the value read back go through the host's resolution and are compared within
    // a tolerance, so that rounding by the host does not pass for a failed restore.
    const std::optional<ResolvedTargetValue> expected =
        host.resolveTargetSearchValue(identity, prior);
    const std::optional<double> readBack = host.getTargetValue(identity);
    const std::optional<ResolvedTargetValue> actual =
        readBack ? host.resolveTargetSearchValue(identity, *readBack) : std::nullopt;
    return expected && actual &&
           hostResolvedTargetValuesEqual(*expected, *actual, kRoundingTolerance);
}

// Final step of an edit that has already written to the live control; prior is the value from
// before that write, and block must still be open.
bool AdjustTargetRowCommands::commitLiveChange(AdjustTargetList copy,
                                               const TargetIdentity& identity, double prior,
                                               UndoBlock& block) {
    if (host.saveAdjustTargets(copy)) {
        targets = std::move(copy);
        block.close(true);
        return succeed();
    }
    // The restore comes before the close so that its write still belongs to the block.
    const bool restored = restoreLiveValue(identity, prior);
    block.close(false);
    return fail(restored ? kCouldNotSave : kCouldNotSaveOrRestore);
}

// Way out of an edit that fails after the live value may have moved but before the save. The list
// needs no repair because only the copy was changed; the message gains a suffix when the prior
// value could not be confirmed.
bool AdjustTargetRowCommands::abortLiveChange(const TargetIdentity& identity, double prior,
                                              UndoBlock& block, std::string message) {
    const bool restored = restoreLiveValue(identity, prior);
    block.close(false);
    if (!restored) {
        message += kPriorNotRestored;
    }
    return fail(std::move(message));
}

// --- Rows ---

bool AdjustTargetRowCommands::replacePillSetup(const std::string& rowId, TargetSearchSetup setup,
                                               bool undo) {
    AdjustTargetList copy = targets;
    // A matching row that cannot take pills is passed over for a later one of the same id.
    const auto available =
        std::find_if(copy.targets.begin(), copy.targets.end(), [&](const CapturedTarget& target) {
            return matchesStableId(target, rowId) && !target.hidden &&
                   !targetIsUnavailable(target, host) && !targetIsExcludedAutomated(target);
        });
    if (available == copy.targets.end()) {
        return fail("Target is unavailable");
    }
    // An empty text means the setup fits what the host says this target can do. The check has to
    // come before setup is moved into the row.
    if (std::string fault =
            validateTargetSearchSetup(setup, host.targetSearchCapabilities(available->identity));
        !fault.empty()) {
        return fail(std::move(fault));
    }
    available->searchSetup = std::move(setup);
    return commit(std::move(copy),
                  undo ? "Tonvik: Undo suggested pills" : "Tonvik: Accept suggested pills");
}

bool AdjustTargetRowCommands::setTargetParticipation(const std::string& rowId, bool participates) {
    AdjustTargetList copy = targets;
    CapturedTarget* row = rowForEdit(copy, rowId);
    if (!row) {
        return false;
    }
    // Checked before the comparison below, so an unavailable target is refused even when nothing
    // would change.
    if (targetIsUnavailable(*row, host)) {
        return fail(kWetUnavailable);
    }
    // A request that changes nothing succeeds without a save and without an undo entry.
    if (row->participates == participates) {
        return succeed();
    }
    row->participates = participates;
    return commit(std::move(copy), "Tonvik: Target Participation");
}

bool AdjustTargetRowCommands::setTargetHidden(const std::string& rowId, bool hidden) {
    return setTargetsHidden({rowId}, hidden,
                            hidden ? "Tonvik: Hide Target" : "Tonvik: Unhide Target");
}

// All or nothing: one unknown id fails the whole call, and changes already made to the copy are
// dropped with it. The rows share one save and one undo block. An empty list, or rows already in
// the wanted state, succeed without a save, and a repeated id has no further effect.
bool AdjustTargetRowCommands::setTargetsHidden(const std::vector<std::string>& rowIds, bool hidden,
                                               const std::string& undoLabel) {
    if (gestureRefuses()) {
        return false;
    }
    AdjustTargetList copy = targets;
    bool changed = false;
    for (const std::string& rowId : rowIds) {
        CapturedTarget* row = firstMatch(copy, rowId);
        if (!row) {
            return fail(kIdentityUnavailable);
        }
        if (row->hidden != hidden) {
            row->hidden = hidden;
            // Unhiding also makes the target participate; hiding leaves its participation as it
            // was.
            row->participates = row->participates || !hidden;
            changed = true;
        }
    }
    return changed ? commit(std::move(copy), undoLabel) : succeed();
}

bool AdjustTargetRowCommands::addTarget(CapturedTarget target) {
    if (gestureRefuses()) {
        return false;
    }
    // Any id the caller supplied is overwritten with the one derived from the identity, so the
    // duplicate check below compares identities and not given names.
    target.stableId = stableTargetId(target.identity);
    if (findTarget(target.stableId)) {
        return fail("Tonvik Target Identity is already configured");
    }
    AdjustTargetList copy = targets;
    copy.targets.insert(copy.targets.begin(), std::move(target));
    return commit(std::move(copy), "Tonvik: Add Target");
}

// Changes the search mode and the automation policy in one save, so neither is stored without the
// other. The live value is read but not written.
bool AdjustTargetRowCommands::applyTargetSetupChange(const std::string& rowId,
                                                     const TargetSetupDestination& destination) {
    AdjustTargetList copy = targets;
    CapturedTarget* row = rowForEdit(copy, rowId);
    if (!row) {
        return false;
    }
    const TargetIdentity& identity = row->identity;
    if (targetIsUnavailable(*row, host)) {
        return fail(kWetUnavailable);
    }
    const TargetSearchCapabilities capabilities = host.targetSearchCapabilities(identity);
    if (destination.mode == TargetSearchMode::continuous && !capabilities.continuousCapable) {
        return fail("Target is not continuous-capable");
    }
    const bool automated = host.targetHasAutomation(identity);
    // Concerns only targets that have automation now and a policy that would not exclude them. The
    // host's own reason is preferred to the general text.
    if (destination.policy != AutomationTargetPolicy::excludeAutomated && automated &&
        host.automationWriteCapability(identity) == 2) {
        std::string reason = host.automationWriteUnsupportedReason(identity);
        return fail(reason.empty() ? "Target automation Write/Replace is unsupported; use Exclude"
                                   : std::move(reason));
    }
    // A row without a setup does not stop here even if its policy already matches, because it
    // still has to be given one.
    if (row->searchSetup && row->searchSetup->activeMode == destination.mode &&
        row->automationPolicy == destination.policy) {
        return succeed();
    }
    const std::optional<double> value = host.getTargetValue(identity);
    const std::optional<ResolvedTargetValue> current =
        value ? host.resolveTargetSearchValue(identity, *value) : std::nullopt;
    if (!current) {
        return fail("Host could not resolve the current target value");
    }
    // A row without a setup starts from a fixed one built on the current value. Asked for
    // continuous, for example, it gets that fixed setup first and is then switched by
    // setActiveSearchMode below.
    TargetSearchSetup setup =
        row->searchSetup ? *row->searchSetup : makeFixedTargetSearchSetup(*current, capabilities);
    if (setup.activeMode != destination.mode) {
        const SearchSetupEditResult switched =
            setActiveSearchMode(setup, destination.mode, *current, capabilities, automated);
        if (!switched.applied) {
            return fail(switched.message);
        }
    }
    // Runs after a change of policy alone too, so a stored setup the target no longer supports is
    // refused instead of being saved again.
    if (std::string fault = validateTargetSearchSetup(setup, capabilities); !fault.empty()) {
        return fail(std::move(fault));
    }
    row->searchSetup = std::move(setup);
    row->automationPolicy = destination.policy;
    return commit(std::move(copy), "Tonvik: Target Setup Change");
}

// --- Discrete Value Pills ---

bool AdjustTargetRowCommands::writeLivePill(AdjustTargetList copy, CapturedTarget& row,
                                            double prior, double hostValue,
                                            const PillWrite& write) {
    // row must be an element of copy. The caller moves its list in after finding the row, which
    // works only because such a move hands over the elements' storage, as with std::vector, and
    // leaves row pointing into the list saved below.
    const TargetIdentity identity = row.identity;
    UndoBlock block(host, write.label);
    // The edit receives the host's answer, not the requested hostValue. If there is no answer the
    // control may still have moved, so prior is written back.
    const std::optional<ResolvedTargetValue> live =
        resolveLiveTargetValue(host, identity, hostValue);
    if (!live) {
        return abortLiveChange(identity, prior, block, write.failure);
    }
    const SearchSetupEditResult edited = write.edit(*row.searchSetup, *live);
    if (!edited.applied) {
        return abortLiveChange(identity, prior, block, edited.message);
    }
    return commitLiveChange(std::move(copy), identity, prior, block);
}

bool AdjustTargetRowCommands::selectDiscretePill(const std::string& rowId,
                                                 const std::string& pillId) {
    AdjustTargetList copy = targets;
    CapturedTarget* row = discreteRowForEdit(
        copy, rowId, "Automation owns the current value; drag a pill to edit its candidate value");
    if (!row) {
        return false;
    }
    if (SearchSetupEditResult reconciled = reconcileDiscreteReadback(*row, host);
        !reconciled.applied) {
        return fail(std::move(reconciled.message));
    }
    // Reconciled, so the active discrete setup is there.
    const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(*row->searchSetup);
    // Searched in the reconciled copy, so the pill found belongs to the setup that will be edited.
    const auto pill =
        std::find_if(discrete->pills.begin(), discrete->pills.end(),
                     [&](const DiscreteValuePill& candidate) { return candidate.id == pillId; });
    const std::optional<double> prior = host.getTargetValue(row->identity);
    if (pill == discrete->pills.end()) {
        return fail(kUnknownPill);
    }
    if (!prior) {
        return fail(kCannotReadCurrent);
    }
    const double pillValue = pill->value.value;
    // The edit captures pillId by reference, which holds because writeLivePill calls it before
    // returning.
    return writeLivePill(std::move(copy), *row, *prior, pillValue,
                         {"Tonvik: Select Current Value Pill",
                          "Host could not select and read back the Discrete Value Pill",
                          [&](TargetSearchSetup& setup, const ResolvedTargetValue& live) {
                              return selectActiveDiscretePill(setup, pillId, live);
                          }});
}

std::optional<AdjustTargetRowCommands::PillRequest>
AdjustTargetRowCommands::resolvePillRequest(CapturedTarget& row, double hostValue) {
    // Reconciles row in place, then gathers the resolved request and the prior value. Nothing is
    // written to the host here, so prior is the value to go back to. When several steps fail, the
    // error names the first in the order of the checks below.
    const SearchSetupEditResult reconciled = reconcileDiscreteReadback(row, host);
    std::optional<ResolvedTargetValue> resolved =
        host.resolveTargetSearchValue(row.identity, hostValue);
    const std::optional<double> prior = host.getTargetValue(row.identity);
    if (!reconciled.applied) {
        fail(reconciled.message);
    } else if (!resolved) {
        fail("Host could not resolve the Discrete Value Pill");
    } else if (!prior) {
        fail(kCannotReadCurrent);
    } else {
        return PillRequest{std::move(*resolved), *prior};
    }
    return std::nullopt;
}

bool AdjustTargetRowCommands::addDiscretePill(const std::string& rowId, double hostValue,
                                              std::optional<double> weight) {
    constexpr const char* kLabel = "Tonvik: Add Discrete Value Pill";
    AdjustTargetList copy = targets;
    CapturedTarget* row = discreteRowForEdit(copy, rowId, nullptr);
    if (!row) {
        return false;
    }
    const std::optional<PillRequest> request = resolvePillRequest(*row, hostValue);
    if (!request) {
        return false;
    }
    // Points into copy, so copy may be moved only once the pill has been added. resolvePillRequest
    // has reconciled the row, so the active discrete setup is there.
    DiscreteSearchSetup& discrete = *activeDiscreteSearchSetup(*row->searchSetup);
    const TargetIdentity identity = row->identity;
    if (host.targetHasAutomation(identity)) {
        // Automation owns the live value: the pill takes the resolved value unheard.
        const SearchSetupEditResult added =
            tonvik::addDiscretePill(discrete, request->resolved, weight);
        return added.applied ? commit(std::move(copy), kLabel) : fail(added.message);
    }
    // The host is asked what it really takes for the request; the control is then put back.
    UndoBlock block(host, kLabel);
    const std::optional<ResolvedTargetValue> live =
        resolveLiveTargetValue(host, identity, request->resolved.value);
    if (!live) {
        return abortLiveChange(identity, request->prior, block,
                               "Host could not resolve and read back the Discrete Value Pill");
    }
    // Adding a pill must not leave the control moved, so the prior value goes back before the list
    // is edited. If the host answers 0.25 to a request of 0.30, the pill gets 0.25 and the control
    // returns to prior. When the restore fails, abortLiveChange tries it once more.
    if (!restoreLiveValue(identity, request->prior)) {
        return abortLiveChange(
            identity, request->prior, block,
            "Host could not restore the current target value after resolving the Discrete Value "
            "Pill");
    }
    // The namespace is needed: the bare name would find this class's own method instead of the
    // list edit.
    const SearchSetupEditResult added = tonvik::addDiscretePill(discrete, *live, weight);
    if (!added.applied) {
        // The prior value is already back, so closing the block is enough.
        block.close(false);
        return fail(added.message);
    }
    return commitLiveChange(std::move(copy), identity, request->prior, block);
}

bool AdjustTargetRowCommands::moveDiscreteCurrentPill(const std::string& rowId, double hostValue) {
    AdjustTargetList copy = targets;
    CapturedTarget* row = discreteRowForEdit(
        copy, rowId, "Automation-Overridden Current Value Indicator is read-only");
    if (!row) {
        return false;
    }
    const std::optional<PillRequest> request = resolvePillRequest(*row, hostValue);
    if (!request) {
        return false;
    }
    // Writes the value the host resolved for the request, not the raw hostValue; the pill then
    // takes what the host answers to that.
    return writeLivePill(std::move(copy), *row, request->prior, request->resolved.value,
                         {"Tonvik: Move Current Value Pill",
                          "Host could not move and read back the Current Value Pill",
                          [](TargetSearchSetup& setup, const ResolvedTargetValue& live) {
                              return moveActiveDiscreteCurrentPill(setup, live);
                          }});
}

// Shared path for edits that change pills but not the live value. No prior value is needed, a
// plain commit is enough, and automated targets are allowed unless their policy excludes them.
bool AdjustTargetRowCommands::commitDiscreteEdit(const std::string& rowId, const char* label,
                                                 const DiscreteEdit& edit) {
    AdjustTargetList copy = targets;
    CapturedTarget* row = discreteRowForEdit(copy, rowId, nullptr);
    if (!row) {
        return false;
    }
    // Reconciling comes first so that the edit starts from the host's present value. If the edit
    // is then refused, the reconciled state is dropped with the copy.
    if (SearchSetupEditResult reconciled = reconcileDiscreteReadback(*row, host);
        !reconciled.applied) {
        return fail(std::move(reconciled.message));
    }
    if (SearchSetupEditResult edited = edit(*activeDiscreteSearchSetup(*row->searchSetup));
        !edited.applied) {
        return fail(std::move(edited.message));
    }
    return commit(std::move(copy), label);
}

bool AdjustTargetRowCommands::setDiscretePillWeight(const std::string& rowId,
                                                    const std::string& pillId, double weight) {
    // The lambda's captures by reference are enough, since the edit runs before commitDiscreteEdit
    // returns.
    return commitDiscreteEdit(rowId, "Tonvik: Change Value Pill Weight",
                              [&](DiscreteSearchSetup& discrete) {
                                  return tonvik::setDiscretePillWeight(discrete, pillId, weight);
                              });
}

bool AdjustTargetRowCommands::removeDiscretePill(const std::string& rowId,
                                                 const std::string& pillId,
                                                 const std::optional<std::string>&) {
    return commitDiscreteEdit(rowId, "Tonvik: Remove Discrete Value Pill",
                              [&](DiscreteSearchSetup& discrete) {
                                  return tonvik::removeDiscretePill(discrete, pillId);
                              });
}

} // namespace tonvik
