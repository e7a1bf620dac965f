import type { DisplayUnit } from "../contract/controller";
import { FireButtonFlight } from "../extras/FireButtonFlight";
import { invoke } from "../host/bridge";
import { shallowEqual, usePage } from "../host/store";
import { ControllerLayout } from "./ControllerLayout";
import { CountdownLine, FireControl } from "./FireControl";
import { CurveSlot } from "./CurveSlot";
import { HeatModeButtons } from "./HeatModeButtons";
import { HoldTimeSlot } from "./HoldTimeSlot";
import { ProfileNameRow } from "./ProfileNameRow";
import { ProfileRow } from "./ProfileRow";
import { TargetControl } from "./TargetControl";
import { TemperatureReadout, TemperatureText } from "./TemperatureReadout";

const CUSTOM = 241;
const report = (e: Error) => console.error(e.message);

// The connected rig's controls: profile, temperature and target, heat mode, then the
// countdown, and the fire button with the hold time. Each part subscribes to its own slice.
export function ControllerScreen() {
  return (
    <ControllerLayout
      left={
        <>
          <Profiles />
          <Temperature />
          <Target />
          <Modes />
        </>
      }
      leftBottom={
        <>
          <Curve />
          <Countdown />
        </>
      }
      right={
        <>
          <Fire />
          <HoldTime />
        </>
      }
    />
  );
}

const useUnit = (): DisplayUnit => usePage((s) => s.controller?.displayUnit ?? "F");
const useModeShown = () => usePage((s) => s.controller?.view.modeShown ?? s.rig?.heatMode ?? 0);

// The profile buttons, with the profiles' names as their tooltips once names are loaded, and
// the profile name row while there are names for this rig.
function Profiles() {
  const profile = usePage((s) => s.rig?.profile ?? 0);
  const names = usePage((s) => s.profileNames);
  const status = names?.status ?? null;
  return (
    <>
      <ProfileRow
        profile={profile}
        names={status ? names?.names : null}
        onSelect={(p) => void invoke("rig_set_profile", { profile: p }).catch(report)}
      />
      {names && status && (
        <ProfileNameRow
          status={status}
          names={names.names}
          mark={names.mark}
          profile={profile}
          onSave={(slot, name) => void invoke("profile_name_save", { slot, name }).catch(report)}
        />
      )}
    </>
  );
}

const chooseUnit = (unit: DisplayUnit) => void invoke("display_unit_set", { unit }).catch(report);

// The readout's frame and unit buttons follow the unit only; a status report re-renders the
// reading alone, so the new temperature reaches the screen in the frame after it arrives.
function Temperature() {
  const unit = useUnit();
  return (
    <TemperatureReadout unit={unit} onUnit={chooseUnit}>
      <CurrentTemperature unit={unit} />
    </TemperatureReadout>
  );
}

function CurrentTemperature({ unit }: { unit: DisplayUnit }) {
  const temperature = usePage((s) => s.rig?.temperature ?? 0);
  return <TemperatureText temperature={temperature} unit={unit} />;
}

function Target() {
  const rig = usePage(
    (s) => ({
      targetTemp: s.rig?.targetTemp ?? 0,
      heating: s.rig?.heating ?? false,
      tempOffset: (s.rig?.tempOffset as number | undefined) ?? 0,
      quickAdjust: s.controller?.view.quickAdjust ?? false,
    }),
    shallowEqual,
  );
  const unit = useUnit();
  const modeShown = useModeShown();
  return (
    <TargetControl
      {...rig}
      unit={unit}
      custom={modeShown === CUSTOM}
      onSetTemperature={(tempF) => void invoke("rig_set_temperature", { tempF }).catch(report)}
      onNudge={(direction) => void invoke("rig_nudge_temp", { direction }).catch(report)}
    />
  );
}

function Modes() {
  const mode = useModeShown();
  return (
    <HeatModeButtons
      mode={mode}
      onSelect={(code) => void invoke("rig_set_heat_mode", { code }).catch(report)}
    />
  );
}

function Curve() {
  return useModeShown() === CUSTOM ? <CurveSlot /> : null;
}

function Countdown() {
  const s = usePage(
    (p) => ({ heating: p.rig?.heating ?? false, countdown: p.rig?.countdown ?? 0 }),
    shallowEqual,
  );
  return <CountdownLine {...s} />;
}

function Fire() {
  const s = usePage(
    (p) => ({
      heating: p.rig?.heating ?? false,
      countdown: p.rig?.countdown ?? 0,
      profile: p.rig?.profile ?? 0,
      canAddTime: p.controller?.view.canAddTime ?? false,
    }),
    shallowEqual,
  );
  return (
    <FireControl
      {...s}
      flight={<FireButtonFlight />}
      onFire={() => void invoke("rig_fire").catch(report)}
      onAddTime={() => void invoke("rig_add_time").catch(report)}
      onStop={() => void invoke("rig_stop_heat").catch(report)}
    />
  );
}

function HoldTime() {
  const seconds = usePage((s) => s.controller?.holdSeconds ?? 30);
  const modeShown = useModeShown();
  return (
    <HoldTimeSlot
      custom={modeShown === CUSTOM}
      seconds={seconds}
      onCommit={(text) => void invoke("hold_set", { text }).catch(report)}
      onSlide={(seconds) => void invoke("hold_slide", { seconds }).catch(report)}
    />
  );
}
