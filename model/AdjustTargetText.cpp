/*
 * Writes an adjust-target list as tagged text lines and checks beforehand that the list can be
 * stored. Each target becomes a block: a T line for its address, an X line for its flags, an S
 * line with any C, D, V and P lines of its setup, and a closing E. The writer checks nothing
 * itself, so a caller that needs the text to be readable again must ask adjustTargetsStorable
 * first. The two halves have to change together: a field or kind added to the writer needs its
 * rule in the checks.
 */
#include "model/AdjustTargetText.h"

#include "model/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tonvik {

namespace {

// Copies runs of plain bytes whole; only TAB, line feed and backslash need a second look.
void appendEscaped(std::string& out, std::string_view text) {
    const auto special = [](char c) { return c == '\t' || c == '\n' || c == '\\'; };
    auto run = text.begin();
    // Each pass copies the plain run before a special character, writes a backslash and its
    // letter, and restarts behind it; text without specials is one single append.
    for (auto c = std::find_if(run, text.end(), special); c != text.end();
         c = std::find_if(run, text.end(), special)) {
        out.append(run, c);
        out += '\\';
        out += *c == '\t' ? 't' : *c == '\n' ? 'n' : '\\';
        run = c + 1;
    }
    out.append(run, text.end());
}

void appendTextField(std::string& out, std::string_view text) {
    out += '\t';
    appendEscaped(out, text);
}

void appendIntegerField(std::string& out, std::int64_t value) {
    out += '\t';
    appendInteger(out, value);
}

void appendDoubleField(std::string& out, double value) {
    out += '\t';
    appendDouble(out, value);
}

void appendFlagField(std::string& out, bool value) {
    out += value ? "\t1" : "\t0";
}

// Four fields; the distance coordinate is not stored, the host gives it again on resolve.
void appendResolvedValue(std::string& out, const ResolvedTargetValue& value) {
    appendDoubleField(out, value.value);
    appendDoubleField(out, value.normalizedCoordinate);
    out += '\t';
    // Without a step identity the field stays empty but its TAB is written, so the label remains
    // the fourth field.
    if (value.stepIdentity) {
        appendInteger(out, *value.stepIdentity);
    }
    appendTextField(out, value.label);
}

// Writes the same 14 fields for each kind, with empty text or -1 where an address part is absent,
// so a field's position never depends on the kind.
void appendTargetLine(std::string& out, const CapturedTarget& target) {
    const TargetIdentity& identity = target.identity;
    const FxParameterAddress* fx = identity.fxParameter ? &*identity.fxParameter : nullptr;
    const SendAddress* send = identity.send ? &*identity.send : nullptr;
    std::string_view trackGuid;
    // FX and track targets share one track column. A send leaves it empty unless a track is also
    // set, which storableIdentity refuses, and puts its own track in the send columns.
    if (fx) {
        trackGuid = fx->trackGuid;
    } else if (identity.trackGuid) {
        trackGuid = *identity.trackGuid;
    }
    out += 'T';
    appendIntegerField(out, static_cast<std::int32_t>(identity.kind));
    appendTextField(out, target.stableId);
    appendTextField(out, target.trackName);
    appendTextField(out, target.controlName);
    appendTextField(out, target.controlDetail);
    appendTextField(out, trackGuid);
    appendTextField(out, fx ? std::string_view(fx->fxGuid) : std::string_view());
    appendIntegerField(out, fx ? fx->fxSlot : -1);
    appendIntegerField(out, fx ? fx->parameterIndex : -1);
    appendIntegerField(out, fx ? fx->chainLocation : -1);
    appendTextField(out, send ? std::string_view(send->trackGuid) : std::string_view());
    appendTextField(out, send ? std::string_view(send->destinationTrackGuid) : std::string_view());
    appendIntegerField(out, send ? send->sendSlot : -1);
    appendIntegerField(out, static_cast<std::int32_t>(target.automationPolicy));
    out += '\n';
}

void appendSearchSetup(std::string& out, const TargetSearchSetup& setup) {
    out += 'S';
    appendIntegerField(out, static_cast<std::int32_t>(setup.activeMode));
    // The two flags announce whether a C line and a D block follow. Both parts are written when
    // present, not just the active one.
    appendFlagField(out, setup.continuous.has_value());
    appendFlagField(out, setup.discrete.has_value());
    out += '\n';
    if (setup.continuous) {
        out += 'C';
        appendResolvedValue(out, setup.continuous->minimum);
        appendResolvedValue(out, setup.continuous->maximum);
        appendResolvedValue(out, setup.continuous->center);
        out += '\n';
    }
    if (setup.discrete) {
        out += 'D';
        // The pill count comes before the V line and the P lines, so the number of P lines is
        // known ahead of them.
        appendIntegerField(out, static_cast<std::int64_t>(setup.discrete->pills.size()));
        out += "\nV";
        appendResolvedValue(out, setup.discrete->current);
        out += '\n';
        for (const DiscreteValuePill& pill : setup.discrete->pills) {
            out += 'P';
            appendTextField(out, pill.id);
            appendResolvedValue(out, pill.value);
            appendDoubleField(out, pill.weight);
            appendFlagField(out, pill.suggested);
            out += '\n';
        }
    }
}

// The address must be exactly the one the kind uses. A second address beside it is refused too,
// since the fields of the T line would then no longer match the kind.
bool storableIdentity(const TargetIdentity& identity) {
    switch (identity.kind) {
    case TargetKind::fxParameter:
    case TargetKind::fxWet:
        // Accepts the chain locations from the track chain to the monitoring chain, both included,
        // and so depends on the numeric order of these constants.
        return identity.fxParameter && identity.fxParameter->chainLocation >= kTrackFxChain &&
               identity.fxParameter->chainLocation <= kMonitoringFxChain && !identity.trackGuid &&
               !identity.send;
    case TargetKind::trackVolume:
    case TargetKind::trackPan:
    case TargetKind::trackPhaseInvert:
        return identity.trackGuid && !identity.fxParameter && !identity.send;
    case TargetKind::sendVolume:
    case TargetKind::sendPan:
    case TargetKind::sendPhaseInvert:
        return identity.send && !identity.fxParameter && !identity.trackGuid;
    }
    return false; // a kind the text has no number for
}

bool storableContinuous(const ContinuousSearchSetup& continuous) {
    // The values are checked before their coordinates are compared. A range whose ends are equal
    // passes; the center has to be well formed but is not compared with the range.
    return wellFormedResolvedValue(continuous.minimum) &&
           wellFormedResolvedValue(continuous.maximum) &&
           wellFormedResolvedValue(continuous.center) &&
           continuous.minimum.normalizedCoordinate <= continuous.maximum.normalizedCoordinate;
}

bool storableDiscrete(const DiscreteSearchSetup& discrete) {
    // At least one pill needs a weight above zero: weights 0 and 2 pass, 0 and 0 do not, and
    // neither does an empty pill list.
    bool anyPositive = false;
    for (const DiscreteValuePill& pill : discrete.pills) {
        if (pill.id.empty() || !wellFormedResolvedValue(pill.value) ||
            !std::isfinite(pill.weight) || pill.weight < 0.0) {
            return false;
        }
        anyPositive = anyPositive || pill.weight > 0.0;
    }
    return anyPositive && wellFormedResolvedValue(discrete.current);
}

bool storableSetup(const TargetSearchSetup& setup) {
    // The active mode must have its part, and a mode other than these two fails. The inactive
    // part, if present, is checked as well because it is written too.
    const bool activePartPresent =
        setup.activeMode == TargetSearchMode::continuous
            ? setup.continuous.has_value()
            : setup.activeMode == TargetSearchMode::discrete && setup.discrete.has_value();
    return activePartPresent && (!setup.continuous || storableContinuous(*setup.continuous)) &&
           (!setup.discrete || storableDiscrete(*setup.discrete));
}

bool storableTarget(const CapturedTarget& target) {
    // The policy is compared as the number that gets written, so an enum value outside 0 to 2 is
    // caught.
    const auto policy = static_cast<std::int32_t>(target.automationPolicy);
    return !target.stableId.empty() && policy >= 0 && policy <= 2 &&
           storableIdentity(target.identity) &&
           (!target.searchSetup || storableSetup(*target.searchSetup));
}

} // namespace

bool adjustTargetsStorable(const AdjustTargetList& list) {
    // An empty list counts as storable; its text is just the version line and the A line.
    return std::all_of(list.targets.begin(), list.targets.end(), storableTarget);
}

std::string serializeAdjustTargets(const AdjustTargetList& list) {
    std::string out = "adjust_targets_v9\nA";
    appendFlagField(out, list.rangeFollowsCenter);
    out += '\n';
    for (const CapturedTarget& target : list.targets) {
        appendTargetLine(out, target);
        out += 'X';
        appendFlagField(out, target.participates);
        appendFlagField(out, target.hidden);
        out += '\n';
        if (target.searchSetup) {
            appendSearchSetup(out, *target.searchSetup);
        } else {
            // -1 in place of a mode marks a target without a setup, so each block still has its S
            // line.
            out += "S\t-1\n";
        }
        out += "E\n";
    }
    return out;
}

std::string escapeField(std::string_view text) {
    std::string out;
    appendEscaped(out, text);
    return out;
}

std::string unescapeField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t backslash = text.find('\\');
        // Without a backslash left, substr takes the whole rest and the loop ends below.
        out.append(text.substr(0, backslash));
        if (backslash == std::string_view::npos) {
            break;
        }
        if (backslash + 1 == text.size()) {
            out += '\\'; // a backslash that ends the field stays
            break;
        }
        const char c = text[backslash + 1];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        // Drops the backslash together with the character it escapes, so the second of two
        // backslashes cannot start a new escape: two backslashes and a t give one backslash and a
        // t, not a TAB.
        text.remove_prefix(backslash + 2);
    }
    return out;
}

} // namespace tonvik
