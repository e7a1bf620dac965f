// The rig registry in the real window against the local backend, as a person uses it: with
// Social turned on and the rig connected, "Is this your rig?" comes up; "Yes" registers the
// rig under its fingerprints and uploads its counters and profiles. A session on rig-sim
// goes up once, and a change without new cycles waits. In "Rigs & Sync" the rig is renamed;
// counters the account holds above the rig's are refused with the backend's text, "Fix
// stats" sets them from the rig and the next sync goes up again; last the rig is removed.
// On the Leaderboard tab the user, once shown on the global board, is there with the rig's
// counters; a profile name saved in the controller is stored and shows as its tooltip.
// Usage: node e2e/rigs.e2e.mjs <debugging port> <artifacts> <rig-sim log> <backend URL>
//        <service key>
import { createHash } from "node:crypto";
import { join } from "node:path";
import {
  appPage,
  attach,
  byRole,
  check,
  clickButton,
  connectRig,
  coveredWhenFocused,
  hasText,
  layoutScreenshots,
  overlayGone,
  pause,
  press,
  until,
} from "./window.mjs";
import {
  leaderboardRows,
  myRow,
  openLeaderboard,
  profileTooltips,
  saveProfileName,
} from "./boards_steps.mjs";

const [port, artifacts, , backendUrl, serviceKey] = process.argv.slice(2);

// The fingerprints as the program must make them: rig-sim reports the serial "sw2e2e0042".
const hex16 = (text) => createHash("sha256").update(text, "utf8").digest("hex").slice(0, 16);
const SERIAL_KEY = `s:${hex16("pomfre-tildac-v4:SW2E2E0042")}`;
const NAME_KEY = hex16("gablin-hostry-v5:switch2:trovik e2e");

// The backend's rows as its owner sees them.
async function rows(table, query) {
  const response = await fetch(`${backendUrl}/rest/v1/${table}?${query}`, {
    headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}` },
  });
  return response.json();
}
async function change(table, filter, body) {
  const response = await fetch(`${backendUrl}/rest/v1/${table}?${filter}`, {
    method: "PATCH",
    headers: {
      apikey: serviceKey,
      Authorization: `Bearer ${serviceKey}`,
      "Content-Type": "application/json",
    },
    body: JSON.stringify(body),
  });
  check(response.ok, `the backend's owner changes ${table} (${response.status})`);
}

const bodyText = (page) => page.evaluate(() => document.body.innerText);
const devices = () =>
  rows(
    "devices",
    "select=id,serial_key,name_key,device_type,nickname,share_code,profiles_updated_at",
  );
const counters = async (id) =>
  (await rows("device_stats", `select=total_cycles,total_seconds&device_id=eq.${id}`))[0];

// Every tab of the Social view in small and short windows: no control, once focused, stays
// under the navigation bar (the layer keeps room for it and scrolls focus clear of it).
async function socialTabsClearOfTheBar(page) {
  const tabs = [
    ["Social sections", "Leaderboard"],
    ["Social sections", "Profile"],
    ["Profile sections", "Account"],
    ["Profile sections", "Rigs & Sync"],
    ["Profile sections", "Friends"],
    ["Profile sections", "Advanced"],
  ];
  for (const [width, height] of [
    [360, 640],
    [520, 500],
    [900, 480],
  ]) {
    await page.setViewport({ width, height });
    await pause(300);
    for (const [list, name] of tabs) {
      const tab = await page.waitForSelector(
        `::-p-aria([name="${list}"]) ::-p-aria(${name}[role="tab"])`,
        { timeout: 15000 },
      );
      await press(tab);
      await pause(400);
      const covered = await coveredWhenFocused(page, 'section[aria-label="Social"]');
      check(
        covered.length === 0,
        `${width}×${height} ${name}: no focused control under the bar (${covered})`,
      );
    }
  }
  await page.setViewport(null);
  await pause(300);
}

async function openRigsTab(page) {
  await clickButton(page, "Social");
  await press(await byRole(page, "tab", "Profile"));
  await press(await byRole(page, "tab", "Rigs & Sync"));
  await hasText(page, "This only touches what the account has stored.");
}

// The board: hidden from the global board until the user says so, then there with the rig's
// counters for all time; the windows counted from snapshots and the friends board.
// Then a profile name saved from the controller, stored on the account and shown as the
// profile button's tooltip.
async function boardAndNames(page, deviceId) {
  await openLeaderboard(page, { scope: "global", window: "lifetime" });
  check(
    !(await leaderboardRows(page)).some((r) => r.me),
    "the user is not on the global board before choosing to be",
  );
  await press(await byRole(page, "tab", "Profile"));
  await press(await byRole(page, "tab", "Account"));
  await press(await byRole(page, "switch", "Show me on the global leaderboard"));
  await until("shown on the global board", async () => {
    const mine = await rows("profiles", "select=show_on_global");
    return mine[0]?.show_on_global === true;
  });
  await openLeaderboard(page);
  const me = await myRow(page);
  check(
    me.rank >= 1 && me.lines[0] === "128 cycles 2h 1m" && me.rigs === "Switch 2",
    `my row shows the rig's counters (${JSON.stringify(me)})`,
  );
  check(me.freshness === "Synced in the last week", "a rig synced today reads fresh");
  check(me.toggle === null, "one rig: no Per device toggle");
  check((await bodyText(page)).includes("All time"), "the board starts at All time");
  check(
    !(await bodyText(page)).includes("Counted from daily snapshots"),
    "All time has no snapshot note",
  );
  await layoutScreenshots(page, artifacts, "leaderboard", async () => {
    await (
      await page.$('ol[aria-label="Leaderboard"]')
    )?.evaluate((e) => e.scrollIntoView({ block: "center" }));
  });

  await openLeaderboard(page, { window: "weekly" });
  await hasText(page, "Counted from daily snapshots");
  const weekly = await myRow(page);
  check(weekly.lines.length === 1, `this week's board lists me (${JSON.stringify(weekly)})`);
  await openLeaderboard(page, { window: "monthly" });
  await myRow(page);
  // Among friends, with none yet, the user is alone on the board.
  await openLeaderboard(page, { scope: "friends", window: "lifetime" });
  const friends = await leaderboardRows(page);
  check(
    friends.length === 1 && friends[0].me && friends[0].lines[0] === "128 cycles 2h 1m",
    `the friends board holds only me (${JSON.stringify(friends)})`,
  );
  // Leaving the tab puts the board back to Global and All time.
  await press(await byRole(page, "tab", "Profile"));
  await openLeaderboard(page);
  const scope = await byRole(page, "tab", "Global");
  check(
    await scope.evaluate((t) => t.getAttribute("aria-selected") === "true"),
    "the board is back at Global after leaving the tab",
  );
  await clickButton(page, "Back to controller");

  // A profile name: saved with Enter, stored for the rig, and the button's tooltip.
  const slot = await saveProfileName(page, "Evening glow");
  const stored = await until("the profile name stored", async () => {
    const named = await rows("device_profile_names", `select=slot,name&device_id=eq.${deviceId}`);
    return named.find((r) => r.slot === slot);
  });
  check(stored.name === "Evening glow", `the account holds the name of profile ${slot}`);
  const tooltips = await profileTooltips(page);
  check(
    tooltips[slot - 1] === "Evening glow",
    `profile ${slot}'s button has the name as its tooltip (${JSON.stringify(tooltips)})`,
  );
  await layoutScreenshots(page, artifacts, "profile-name");
}

const browser = await attach(port);
try {
  const page = await appPage(browser);
  await connectRig(page, "Trovik E2E");
  await overlayGone(page);

  // Social on; back at the controller the signed-in user is asked about the rig once.
  await clickButton(page, "Social");
  await clickButton(page, "Turn on Social");
  await hasText(page, "Save this code");
  await clickButton(page, "I've saved it");
  await clickButton(page, "Back to controller");
  await byRole(page, "dialog", "Is this your rig?");
  await hasText(page, "Yes adds its sessions to your stats.");
  check((await bodyText(page)).includes("Trovik E2E"), "the question names the rig");
  check((await devices()).length === 0, "nothing is registered before the answer");
  await layoutScreenshots(page, artifacts, "rig-claim");
  await clickButton(page, "Yes");

  // Registered under its fingerprints, then its counters and profiles go up at once.
  const rig = await until("the devices row", async () => (await devices())[0]);
  check(
    rig.serial_key === SERIAL_KEY && rig.name_key === NAME_KEY && rig.device_type === "switch2",
    `the devices row has the rig's fingerprints (${rig.serial_key} ${rig.name_key})`,
  );
  const first = await until("the first upload", async () => {
    const c = await counters(rig.id);
    return c?.total_cycles === 128 ? c : null;
  });
  check(first.total_seconds === 7260, "the rig's counters are uploaded after Yes");
  const uploaded = await until(
    "the profiles uploaded",
    async () => (await devices())[0].share_code,
  );
  check(uploaded.length > 10, "the rig's profiles are uploaded as a share code");

  await boardAndNames(page, rig.id);

  // Watch the uploads while a session runs: the session's cycle goes up once; the profile
  // temperature changed afterwards does not, within five minutes of the last upload.
  const seen = new Set([(await devices())[0].profiles_updated_at]);
  let watching = true;
  const watcher = (async () => {
    while (watching) {
      seen.add((await devices())[0]?.profiles_updated_at);
      await pause(150);
    }
  })();
  await clickButton(page, "Fire");
  await byRole(page, "button", "Stop");
  await pause(2000);
  await clickButton(page, "Stop");
  await until(
    "the session's cycle uploaded",
    async () => (await counters(rig.id)).total_cycles === 129,
  );
  check(true, "a session on rig-sim reaches device_stats");
  // The counters go up before the devices row, so the watcher may see the latter a moment
  // later; the heating time's frame may bring one more upload.
  await until("the session's upload of the devices row", async () => seen.size >= 2);
  await pause(1000);
  const uploadsAfterSession = seen.size;
  await clickButton(page, "Raise target");
  await pause(6000);
  watching = false;
  await watcher;
  // The rig reports a session's counters in two frames (cycles, then heating time), so the
  // session goes up once or, when the frames come apart, twice.
  check(
    uploadsAfterSession >= 2 && uploadsAfterSession <= 3,
    `the session goes up (${uploadsAfterSession - 1} uploads)`,
  );
  check(
    seen.size === uploadsAfterSession,
    `a profile change without new cycles does not go up within five minutes (${seen.size - uploadsAfterSession})`,
  );

  // "Your rigs": the rig with its counters; screenshots in every layout mode.
  await openRigsTab(page);
  await hasText(page, "129 cycles");
  await layoutScreenshots(page, artifacts, "your-rigs", async () => {
    const list = await page.$("::-p-text(Your rigs)");
    await list?.evaluate((e) => e.scrollIntoView({ block: "start" }));
  });
  await clickButton(page, "Rename");
  const field = await byRole(page, "textbox", "Name for Switch 2");
  await field.type("Desk rig");
  await clickButton(page, "Save");
  await until("the nickname stored", async () => (await devices())[0].nickname === "Desk rig");
  check(true, "Rename stores the nickname");
  await hasText(page, "Desk rig");

  // The account holds more than the rig counts: the sync is refused with the backend's
  // text, and nothing of the account's counters changes.
  await change("device_stats", `device_id=eq.${rig.id}`, {
    total_cycles: 500,
    total_seconds: 9000,
  });
  await clickButton(page, "Update my stats and profiles");
  await hasText(page, "A rig's counters only go up.");
  check((await counters(rig.id)).total_cycles === 500, "a refused sync changes nothing");
  await page.screenshot({ path: join(artifacts, "your-rigs-refused.png") });
  await clickButton(page, "Fix stats");
  await hasText(page, "Stats fixed from your rig.");
  check((await counters(rig.id)).total_cycles === 129, "Fix stats sets the rig's own counters");
  await clickButton(page, "Update my stats and profiles");
  await hasText(page, "Sent up. The board will show it next time you open it.");
  check(true, "the next sync after the refusal goes up");

  // Remove, after the danger box.
  await clickButton(page, "Remove");
  await hasText(page, "It can't be undone.");
  await clickButton(page, "Yes, remove it");
  await hasText(page, "Removed. Reconnect the rig to start it over.");
  check((await devices()).length === 0, "Remove deletes the devices row");
  await hasText(page, "Nothing here yet.");

  await socialTabsClearOfTheBar(page);
} catch (e) {
  const page = await appPage(browser).catch(() => null);
  await page?.screenshot({ path: join(artifacts, "rigs-failed.png") });
  throw e;
} finally {
  await browser.disconnect();
}
