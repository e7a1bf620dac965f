import { useEffect, useRef, useState, type ReactNode } from "react";
import { NumberBox } from "../primitives/NumberBox";
import { useFollowedValue, useTextEntry } from "../primitives/useTextEntry";
import { DiagnosticsRows, type DiagnosticsRowsProps } from "./DiagnosticsRows";
import { ReleaseSlider } from "./ReleaseSlider";
import { SettingsGroup, SettingsRow } from "./SettingsRow";
import { Switch } from "./Switch";
import styles from "./SettingsSheet.module.css";

export const SAVED_SHOWN_MS = 2000;
export const AUTO_OFF_MAX = 60;

export interface SettingsSheetProps {
  connected: boolean;
  /** Rig values as the rig reports them. */
  haptic: boolean;
  autoShutOff: number;
  /** The rig's name, filled in when a connection starts. */
  deviceName: string;
  /** App settings. */
  autoConnect: boolean;
  lowBatteryEnabled: boolean;
  lowBatteryThreshold: number;
  /** The warning levels the host accepts (it clamps every level it stores to them). */
  lowBatteryRange: { min: number; max: number };
  onHaptic: (on: boolean) => void;
  /** Minutes to send: on slider release and on a committed box value, never while dragging. */
  onAutoOffCommit: (minutes: number) => void;
  /** Answers the name the host wrote (trimmed, cut to the rig's length), or false. */
  onSaveName: (name: string) => Promise<string | false>;
  onOpenCleaning: () => void;
  onAutoConnect: (on: boolean) => void;
  onAutoConnectInfo: () => void;
  onLowBattery: (on: boolean) => void;
  onWarnAt: (percent: number) => void;
  /** The "Ready" and "Charged" system notifications, and whether they keep quiet while the
   * window has the focus. */
  notices: SessionNoticeSettings;
  onNotice: (field: keyof SessionNoticeSettings, on: boolean) => void;
  /** "Save diagnostics…" and "Open the log folder". */
  diagnostics: DiagnosticsRowsProps;
  /** Sections after the app's own settings. */
  children?: ReactNode;
}

export interface SessionNoticeSettings {
  notifyReady: boolean;
  notifyCharged: boolean;
  notifyOnlyInBackground: boolean;
}

// The body of the "Settings" sheet: the connected rig's settings, then the app's own.
export function SettingsSheet(props: SettingsSheetProps) {
  return (
    <div className={styles.sheet}>
      <SettingsGroup title="This rig">
        {props.connected ? (
          <RigSettings {...props} />
        ) : (
          <p className={styles.empty}>Connect a rig to change its settings.</p>
        )}
      </SettingsGroup>
      <SettingsGroup title="This app">
        <SettingsRow
          label={
            <>
              Auto connect (experimental)
              <button
                type="button"
                className={styles.info}
                aria-label="Auto connect info"
                title="Why is this experimental?"
                onClick={props.onAutoConnectInfo}
              >
                i
              </button>
            </>
          }
        >
          <Switch
            checked={props.autoConnect}
            label="Auto connect (experimental)"
            onChange={props.onAutoConnect}
          />
        </SettingsRow>
        <SettingsRow
          label="Low battery warning"
          below={
            props.lowBatteryEnabled && (
              <WarnAt
                threshold={props.lowBatteryThreshold}
                range={props.lowBatteryRange}
                onWarnAt={props.onWarnAt}
              />
            )
          }
        >
          <Switch
            checked={props.lowBatteryEnabled}
            label="Low battery warning"
            onChange={props.onLowBattery}
          />
        </SettingsRow>
        <SessionNoticeRows notices={props.notices} onNotice={props.onNotice} />
        <DiagnosticsRows {...props.diagnostics} />
      </SettingsGroup>
      {props.children}
    </div>
  );
}

function SessionNoticeRows({
  notices,
  onNotice,
}: Pick<SettingsSheetProps, "notices" | "onNotice">) {
  return (
    <>
      <SettingsRow label="Notify when ready" note="When a session reaches its temperature">
        <Switch
          checked={notices.notifyReady}
          label="Notify when ready"
          onChange={(on) => onNotice("notifyReady", on)}
        />
      </SettingsRow>
      <SettingsRow label="Notify when charged" note="When charging ends at 100%">
        <Switch
          checked={notices.notifyCharged}
          label="Notify when charged"
          onChange={(on) => onNotice("notifyCharged", on)}
        />
      </SettingsRow>
      {(notices.notifyReady || notices.notifyCharged) && (
        <SettingsRow label="Only while the app is in the background">
          <Switch
            checked={notices.notifyOnlyInBackground}
            label="Only while the app is in the background"
            onChange={(on) => onNotice("notifyOnlyInBackground", on)}
          />
        </SettingsRow>
      )}
    </>
  );
}

interface WarnAtProps {
  threshold: number;
  range: { min: number; max: number };
  onWarnAt: (percent: number) => void;
}

// The warning level is shown at once while it moves, and each new level is handed on; the
// slider keeps it within the host's range.
function WarnAt({ threshold, range, onWarnAt }: WarnAtProps) {
  const [shown, setShown] = useState(threshold);
  useEffect(() => setShown(threshold), [threshold]);
  const change = (v: number) => {
    const level = Math.round(v);
    setShown(level);
    if (level !== shown) onWarnAt(level);
  };
  return (
    <div className={styles.warnAt}>
      <div className={styles.warnLine}>
        <span>Warn at</span>
        <span className={styles.value}>{shown}%</span>
      </div>
      <ReleaseSlider
        value={shown}
        min={range.min}
        max={range.max}
        step={5}
        label="Low battery warning level"
        onInput={change}
        onRelease={() => undefined}
      />
    </div>
  );
}

function RigSettings(props: SettingsSheetProps) {
  const [autoOff, setAutoOff] = useState(props.autoShutOff);
  useEffect(() => setAutoOff(props.autoShutOff), [props.autoShutOff]);
  const commitAutoOff = (minutes: number) => {
    setAutoOff(minutes);
    props.onAutoOffCommit(minutes);
  };
  return (
    <>
      <SettingsRow label="Haptics">
        <Switch checked={props.haptic} label="Haptics" onChange={props.onHaptic} />
      </SettingsRow>
      <SettingsRow
        label="Auto off"
        below={
          <ReleaseSlider
            value={autoOff}
            min={0}
            max={AUTO_OFF_MAX}
            label="Auto off in minutes"
            onInput={setAutoOff}
            onRelease={props.onAutoOffCommit}
          />
        }
      >
        <NumberBox
          value={autoOff}
          min={0}
          max={AUTO_OFF_MAX}
          unit="m"
          zeroLabel="Off"
          label="Auto off in minutes"
          onCommit={commitAutoOff}
        />
      </SettingsRow>
      <DeviceNameRow deviceName={props.deviceName} onSaveName={props.onSaveName} />
      <SettingsRow label="Cleaning assist" note="Heats the chamber to 200°F for 30s">
        <button type="button" className={styles.button} onClick={props.onOpenCleaning}>
          Open
        </button>
      </SettingsRow>
    </>
  );
}

type SaveStatus = "idle" | "saving" | "saved";

function DeviceNameRow({
  deviceName,
  onSaveName,
}: Pick<SettingsSheetProps, "deviceName" | "onSaveName">) {
  const name = useFollowedValue(deviceName);
  const entry = useTextEntry(name.focusHandlers);
  const [status, setStatus] = useState<SaveStatus>("idle");
  const alive = useRef(true);
  const savedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      clearTimeout(savedTimer.current);
    };
  }, []);

  const trimmed = name.value.trim();
  const save = () => {
    clearTimeout(savedTimer.current);
    setStatus("saving");
    const done = (ok: boolean) => {
      if (!alive.current) return;
      setStatus(ok ? "saved" : "idle");
      if (ok) savedTimer.current = setTimeout(() => setStatus("idle"), SAVED_SHOWN_MS);
    };
    onSaveName(trimmed).then(
      (written) => {
        if (written !== false && alive.current) name.setValue(written);
        done(written !== false);
      },
      () => done(false),
    );
  };
  const saving = status === "saving";
  return (
    <SettingsRow
      label="Device name"
      note="Up to 29 characters"
      below={
        <div className={styles.nameLine}>
          <input
            className={styles.name}
            type="text"
            aria-label="Device name"
            placeholder="Name your device"
            value={name.value}
            disabled={saving}
            onChange={(e) => name.setValue(e.target.value)}
            {...entry}
          />
          <button
            type="button"
            className={styles.button}
            disabled={saving || trimmed === ""}
            onClick={save}
          >
            {saving ? "…" : status === "saved" ? "Saved" : "Save"}
          </button>
        </div>
      }
    />
  );
}
