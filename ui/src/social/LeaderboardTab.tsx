import { useEffect, useId, useState } from "react";
import type {
  BoardEntry,
  BoardScope,
  BoardWindow,
  LeaderboardState,
} from "../contract/leaderboard";
import { ErrorLine } from "./ErrorLine";
import own from "./LeaderboardTab.module.css";
import type { LeaderboardHost } from "./leaderboardHost";
import {
  boardLines,
  boardPlaceholder,
  formatCycles,
  SCOPES,
  snapshotNote,
  toggleLabel,
  WINDOWS,
} from "./leaderboardView";
import { LoadingBar } from "./LoadingBar";
import styles from "./Pane.module.css";
import { SectionTabs, tabElementId } from "./SectionTabs";

const FIRST: LeaderboardState = {
  scope: "global",
  window: "lifetime",
  loading: true,
  error: null,
  entries: [],
};

// The Leaderboard tab: scope and time range, then the board the host loaded. Opening the tab
// loads the board; leaving it puts the choices back to Global and All time.
export function LeaderboardTab({ host }: { host: LeaderboardHost }) {
  const board = useBoardState(host) ?? FIRST;
  const ids = useId();
  const panel = `${ids}-board`;
  // Choosing the tab already shown loads its board again (after an error, say).
  const choose = (scope: BoardScope, window: BoardWindow) => {
    if (scope === board.scope && window === board.window) host.load();
    else host.select(scope, window);
  };
  const note = snapshotNote(board.window);
  const placeholder = boardPlaceholder(board);
  return (
    <section className={styles.card} aria-labelledby={`${ids}-title`}>
      <h2 id={`${ids}-title`} className={styles.title}>
        Leaderboard
      </h2>
      <div className={own.choices}>
        <SectionTabs
          label="Leaderboard scope"
          tabs={SCOPES}
          selected={board.scope}
          onSelect={(scope) => choose(scope, board.window)}
          panelId={panel}
          idPrefix={`${ids}-scope`}
        />
        <SectionTabs
          label="Time range"
          tabs={WINDOWS}
          selected={board.window}
          onSelect={(window) => choose(board.scope, window)}
          panelId={panel}
          idPrefix={`${ids}-window`}
        />
      </div>
      {note && <p className={styles.note}>{note}</p>}
      <div
        id={panel}
        role="tabpanel"
        className={own.panel}
        aria-labelledby={`${tabElementId(`${ids}-scope`, board.scope)} ${tabElementId(`${ids}-window`, board.window)}`}
      >
        <ErrorLine error={board.error} />
        {placeholder ? (
          placeholder.loading ? (
            <LoadingBar label={placeholder.text} />
          ) : (
            <p className={styles.placeholder}>{placeholder.text}</p>
          )
        ) : (
          <ol className={own.list} aria-label="Leaderboard">
            {board.entries.map((entry) => (
              <BoardRow
                key={entry.userId}
                entry={entry}
                onToggle={() => host.toggle(entry.userId)}
              />
            ))}
          </ol>
        )}
      </div>
    </section>
  );
}

// Listens first, then asks, so no change falls between the two; loads the board once shown
// and puts the choices back when the tab goes.
function useBoardState(host: LeaderboardHost): LeaderboardState | null {
  const [board, setBoard] = useState<LeaderboardState | null>(null);
  useEffect(() => {
    let heard = false;
    const stop = host.onState((s) => {
      heard = true;
      setBoard(s);
    });
    host.getState().then(
      (s) => {
        if (!heard) setBoard(s);
      },
      () => undefined,
    );
    host.load();
    return () => {
      stop();
      host.reset();
    };
  }, [host]);
  return board;
}

function BoardRow({ entry, onToggle }: { entry: BoardEntry; onToggle: () => void }) {
  const toggle = toggleLabel(entry);
  const lines = boardLines(entry, formatCycles);
  return (
    <li className={`${own.row} ${entry.isMe ? own.me : ""}`} data-me={entry.isMe || undefined}>
      <span className={own.rank}>
        {entry.freshness && entry.freshnessLabel && (
          <span
            className={own.dot}
            data-freshness={entry.freshness}
            role="img"
            aria-label={entry.freshnessLabel}
            title={entry.freshnessLabel}
          />
        )}
        <span className={own.rankNumber} data-field="rank">
          {entry.rank}
        </span>
      </span>
      <span className={own.who}>
        <span className={own.name} data-field="name">
          {entry.name}
        </span>
        {entry.rigSummary && (
          <span className={own.rigs} data-field="rigs">
            {entry.rigSummary}
          </span>
        )}
      </span>
      {toggle && (
        <button
          type="button"
          className={`${styles.small} ${own.toggle}`}
          aria-expanded={entry.expanded}
          onClick={onToggle}
        >
          {toggle}
        </button>
      )}
      <span className={own.numbers}>
        {lines.map((line) => (
          <span key={line.key} className={own.line} data-field="line">
            {line.label && <span className={own.rigLabel}>{line.label}</span>}
            <span>{line.cycles} cycles</span>
            <span>{line.duration}</span>
          </span>
        ))}
      </span>
    </li>
  );
}
