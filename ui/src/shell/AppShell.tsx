import { lazy, Suspense, useCallback, useEffect, useRef, useState } from "react";
import { ConnectScreen } from "../ConnectScreen";
import { DeviceChooser } from "../DeviceChooser";
import { CleaningDialog } from "../controller/CleaningDialog";
import { ControllerScreen } from "../controller/ControllerScreen";
import { ShareProfilesDialog } from "../controller/ShareProfilesDialog";
import { invoke } from "../host/bridge";
import { connectStore, shallowEqual, usePage } from "../host/store";
import { LightsPanel } from "../settings/LightsPanel";
import { SettingsPanel } from "../settings/SettingsPanel";
import { AutoConnectInfoDialog } from "../settings/AutoConnectInfoDialog";
import { AlertsLayer, type AlertsHost } from "../alerts/AlertsLayer";
import { CatMascot } from "../extras/CatMascot";
import { ChristmasLights } from "../extras/ChristmasLights";
import { NavDecorations, ToggleReindeer } from "../extras/NavDecorations";
import { SeasonalDecorations } from "../extras/SeasonalDecorations";
import { RigClaimLayer } from "../social/RigClaimPrompt";
import { hostClaim } from "../social/rigsHost";
import { useActiveEntryCentre } from "../extras/useActiveEntryCentre";
import { useReducedMotion } from "../extras/useReducedMotion";
import { seasonOfThisRun } from "../extras/useSeason";
import { listen } from "../host/bridge";
import { ActivityNotice } from "./ActivityNotice";
import { BottomNav } from "./BottomNav";
import { ConnectionChip } from "./ConnectionChip";
import { DeviceBar, type SheetName } from "./DeviceBar";
import { ErrorToast } from "./ErrorToast";
import { RigLoadingOverlay } from "./RigLoadingOverlay";
import { Sheet } from "../primitives/Sheet";
import { StatsSheet, type RigStats } from "./StatsSheet";
import { TopNotices } from "./TopNotices";
import { useKeyboardHints } from "./useKeyboardHints";
import { useNavBarRoom } from "./useNavBarRoom";
import { useLayoutMode } from "../primitives/useLayoutMode";
import styles from "./AppShell.module.css";

// The Social view loads when it is first opened, so start-up parses none of it.
const SocialLayer = lazy(() => import("./SocialLayer").then((m) => ({ default: m.SocialLayer })));

const SHEET_TITLES: Record<SheetName, string> = {
  settings: "Settings",
  lights: "Lights",
  stats: "Stats",
};

const report = (e: Error) => console.error(e.message);
const openTipping = () => void invoke("tip_open").catch(report);

const alertsHost: AlertsHost = {
  invoke: (name, args) => invoke(name, args ?? {}),
  listen: (name, handler) => listen(name, handler),
};

// The window around the screens: header, sheets, notices, the loading overlay, the views
// and the bottom navigation. It draws what the host reports and asks the host for every
// change; the only state kept here is which sheet or dialog is open.
export function AppShell() {
  useEffect(connectStore, []);
  useKeyboardHints();
  const connected = usePage((s) => s.rig?.connected ?? false);
  const navHidden = usePage((s) => s.shell?.navHidden ?? false);
  const view = usePage((s) => s.shell?.view ?? "controller");
  const layout = useLayoutMode(navHidden);
  useNavBarRoom(layout.navHeight);
  const [sheet, setSheet] = useState<SheetName | null>(null);
  const [dialog, setDialog] = useState<"autoConnectInfo" | "cleaning" | "share" | null>(null);
  const closeDialog = useCallback(() => setDialog(null), []);
  const iconGroup = useRef<HTMLDivElement>(null);
  const navBar = useRef<HTMLDivElement>(null);
  const closeSheet = useCallback(() => setSheet(null), []);
  const season = seasonOfThisRun();
  const reducedMotion = useReducedMotion();
  const activeX = useActiveEntryCentre(navBar, view);

  return (
    <div
      className={styles.shell}
      data-layout={layout.mode}
      data-tight={layout.tight || undefined}
      data-tighter={layout.tighter || undefined}
      style={{ paddingBottom: layout.navHeight }}
    >
      <DeviceBar
        openSheet={sheet}
        onToggleSheet={(s) => setSheet((open) => (open === s ? null : s))}
        iconGroupRef={iconGroup}
        connected={connected}
        chip={<Chip />}
        onShare={() => setDialog("share")}
        onTip={openTipping}
        onDisconnect={() => void invoke("rig_disconnect").catch(report)}
        christmas={season.christmas}
        halloween={season.halloween}
        decoration={season.christmas && <ChristmasLights reducedMotion={reducedMotion} />}
      />
      <main className={styles.content}>{connected ? <ControllerScreen /> : <ConnectScreen />}</main>
      {sheet && (
        <Sheet title={SHEET_TITLES[sheet]} onClose={closeSheet} anchorRef={iconGroup}>
          {sheet === "settings" && (
            <SettingsPanel
              onAutoConnectInfo={() => setDialog("autoConnectInfo")}
              onOpenCleaning={() => setDialog("cleaning")}
            />
          )}
          {sheet === "lights" && <LightsPanel />}
          {sheet === "stats" && <Stats />}
        </Sheet>
      )}
      {view === "social" && (
        <Suspense fallback={null}>
          <SocialLayer onClose={() => void invoke("shell_set_view", { view: "controller" })} />
        </Suspense>
      )}
      <BottomNav
        view={view}
        onNavigate={(v) => void invoke("shell_set_view", { view: v }).catch(report)}
        hidden={navHidden}
        onToggleHidden={() =>
          void invoke("shell_set_nav_hidden", { hidden: !navHidden }).catch(report)
        }
        barRef={navBar}
        toggleDecoration={
          <ToggleReindeer
            christmas={season.christmas}
            narrow={layout.tight}
            reducedMotion={reducedMotion}
          />
        }
        decorations={
          <>
            <NavDecorations
              season={season}
              hidden={navHidden}
              narrow={layout.tight}
              reducedMotion={reducedMotion}
            />
            <CatMascot
              activeEntry={view}
              targetX={activeX}
              hidden={navHidden}
              reducedMotion={reducedMotion}
              hat={season.halloween ? "witch" : season.christmas ? "santa" : "plain"}
            />
          </>
        }
      />
      <SeasonalDecorations season={season} reducedMotion={reducedMotion} />
      <AlertsLayer host={alertsHost} onTip={openTipping} />
      <RigClaimLayer host={hostClaim} />
      <Notices />
      <RigLoadingOverlay halloween={season.halloween} />
      <Chooser />
      {dialog === "autoConnectInfo" && <AutoConnectInfoDialog onClose={closeDialog} />}
      {dialog === "cleaning" && <CleaningDialog onClose={closeDialog} />}
      {dialog === "share" && <ShareProfilesDialog onClose={closeDialog} />}
    </div>
  );
}

function Chip() {
  const chip = usePage(
    (s) => ({
      deviceType: s.rig?.deviceType ?? null,
      battery: s.rig?.battery ?? 0,
      charging: s.rig?.charging ?? false,
    }),
    shallowEqual,
  );
  return <ConnectionChip {...chip} />;
}

function Stats() {
  const stats = usePage((s) => (s.rig?.stats as RigStats | null | undefined) ?? null);
  return <StatsSheet stats={stats} />;
}

function Notices() {
  const notice = usePage((s) => s.notice.text);
  const error = usePage((s) => s.connect.error);
  return (
    <TopNotices>
      <ActivityNotice text={notice} />
      <ErrorToast error={error} onDismiss={() => void invoke("error_dismiss").catch(report)} />
    </TopNotices>
  );
}

function Chooser() {
  const chooser = usePage((s) => s.chooser);
  return chooser.open ? <DeviceChooser chooser={chooser} /> : null;
}
