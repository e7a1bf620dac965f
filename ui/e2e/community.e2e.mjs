// Two people in the Social view of two real programs against the local backend, as they would
// use it: both request display names; the maintainer approves one and rejects the other with
// the service-role key (backend/README.md, "Reviewing display names"); A adds B by code and B
// accepts; A lets friends see the profiles; B opens A's rigs and copies A's profile 2 into
// B's slot 5, which rig-sim B receives and the write's check confirms ("Copied").
// Usage: node e2e/community.e2e.mjs <port A> <rig-sim log A> <port B> <rig-sim log B>
//        <artifacts> <backend URL> <service key>
import { join } from "node:path";
import {
  bodyText,
  hasContent,
  openSection,
  ownerRows,
  twoPeopleWithRigs,
} from "./community_steps.mjs";
import { leaderboardRows, openLeaderboard } from "./boards_steps.mjs";
import {
  appPage,
  attach,
  byRole,
  check,
  clickButton,
  hasText,
  layoutScreenshots,
  press,
  receivedFrames,
  simLogLength,
  until,
} from "./window.mjs";

const [portA, , portB, logB, artifacts, backendUrl, serviceKey] = process.argv.slice(2);
const rows = ownerRows(backendUrl, serviceKey);

async function maintainer(fn, body) {
  const response = await fetch(`${backendUrl}/rest/v1/rpc/${fn}`, {
    method: "POST",
    headers: {
      apikey: serviceKey,
      Authorization: `Bearer ${serviceKey}`,
      "Content-Type": "application/json",
    },
    body: JSON.stringify(body),
  });
  check(response.ok, `the maintainer's ${fn} (${response.status})`);
}

async function requestName(page, name) {
  await openSection(page, "Account");
  await (await byRole(page, "textbox", "Pick a name")).type(name);
  await clickButton(page, "Request");
  await hasText(page, "Sent for review.");
  await hasText(page, `“${name}” is waiting for review.`);
}

async function typeCode(page, code) {
  const field = await byRole(page, "textbox", "Add by code");
  await field.click({ count: 3 });
  await field.type(code);
  await clickButton(page, "Add");
}

// The profile pane loads again when it is shown again.
async function reopenProfile(page, section) {
  await press(await byRole(page, "tab", "Leaderboard"));
  await openSection(page, section);
}

const browserA = await attach(portA);
const browserB = await attach(portB);
try {
  const { a, b, userA, userB } = await twoPeopleWithRigs(
    await appPage(browserA),
    await appPage(browserB),
    rows,
  );

  // Display names: a name with "!" is refused as typed; both request one.
  await openSection(a, "Account");
  await (await byRole(a, "textbox", "Pick a name")).type("Ann!");
  await hasText(a, "Letters, numbers, spaces and . _ - only.");
  await (await byRole(a, "textbox", "Pick a name")).click({ count: 3 });
  await a.keyboard.press("Backspace");
  await requestName(a, "Ann E2E");
  await requestName(b, "Bo E2E");
  await layoutScreenshots(b, artifacts, "profile-account");

  // The maintainer reads the pending requests and decides on exactly the names read.
  const pending = await rows("name_requests", "status=eq.pending&select=user_id,requested_name");
  const asked = (user) => pending.find((r) => r.user_id === user)?.requested_name;
  check(asked(userA) === "Ann E2E" && asked(userB) === "Bo E2E", "both requests wait for review");
  await maintainer("approve_name_request", { p_user: userA, p_name: asked(userA) });
  await maintainer("reject_name_request", {
    p_user: userB,
    p_name: asked(userB),
    p_reason: "Taken",
  });
  await reopenProfile(a, "Account");
  await hasText(a, "Your name is approved. Request a different one below to change it.");
  await byRole(a, "heading", "Ann E2E");
  check(true, "A's approved name is the name shown");
  await reopenProfile(b, "Account");
  await hasText(b, "“Bo E2E” wasn't approved: Taken Try another.");
  check(true, "B sees the rejection with its reason");

  // Friends: an unknown code is refused; A adds B by B's code, B accepts.
  await openSection(b, "Friends");
  const codeB = await (await byRole(b, "status", "Your code")).evaluate((e) => e.textContent);
  check(/^[A-Z0-9]{8}$/.test(codeB), `B's friend code is shown (${codeB})`);
  await openSection(a, "Friends");
  await typeCode(a, "ZZZZZZZZ");
  await hasText(a, "No one has that friend code.");
  await typeCode(a, codeB.toLowerCase());
  await hasText(a, "Request sent to ");
  await hasContent(a, "Sent (1)");
  await reopenProfile(b, "Friends");
  await hasContent(b, "Requests (1)");
  check(
    (await bodyText(b)).includes("Ann E2E"),
    "B's incoming request names A, and the tab counts it",
  );
  await clickButton(b, "Accept");
  await hasContent(b, "Friends (1)");
  check(true, "B accepts and A is B's friend");

  // A lets friends see the rig's profiles.
  await openSection(a, "Account");
  await press(await byRole(a, "switch", "Let friends see my device profiles"));
  await until("publish_profiles stored", async () => {
    const [row] = await rows("profiles", `select=publish_profiles&id=eq.${userA}`);
    return row?.publish_profiles === true;
  });
  await layoutScreenshots(b, artifacts, "profile-friends", async () => {
    const list = await b.$("::-p-text(Friends (1))");
    await list?.evaluate((e) => e.scrollIntoView({ block: "start" }));
  });

  // B opens A's rigs: the only rig is open; A's profile 2 goes into B's slot 5.
  await clickButton(b, "Profiles of Ann E2E");
  await hasText(b, "Ann E2E's rigs");
  const profile2 = await byRole(b, "group", "Profile 2");
  const detail = await profile2.evaluate((e) => e.textContent);
  const temp = Number(/^Profile 2(\d+)°F/.exec(detail)?.[1]);
  check(temp >= 250, `A's profile 2 is listed (${detail})`);
  await press(await profile2.waitForSelector('::-p-aria(Copy[role="button"])'));
  const from = simLogLength(logB);
  await clickButton(b, "Profile 5");
  await until("Copied", () => profile2.evaluate((e) => e.textContent.includes("Copied")));
  const temps = receivedFrames(logB, from).filter((f) => f[0] === "B3" && f[2] === "05");
  check(
    temps.some((f) => Number.parseInt(f[3], 16) * 256 + Number.parseInt(f[4], 16) === temp),
    `rig-sim B received slot 5's ${temp} °F (${temps.map((f) => f.join("")).join(" ")})`,
  );
  check(true, 'the copy was confirmed by the rig ("Copied")');
  await layoutScreenshots(b, artifacts, "friend-rigs");
  await clickButton(b, "← Back");
  await hasContent(b, "Friends (1)");

  // The friends board: B heats once more, so on A's board B ranks first and A second.
  await clickButton(b, "Back to controller");
  await clickButton(b, "Fire");
  await byRole(b, "button", "Stop");
  await clickButton(b, "Stop");
  await until("B's session on the account", async () => {
    const [rig] = await rows("devices", `select=device_stats(total_cycles)&user_id=eq.${userB}`);
    return rig?.device_stats?.total_cycles === 129;
  });
  const board = await until("both friends on A's board", async () => {
    await openLeaderboard(a, { scope: "friends", window: "lifetime" });
    const shown = await leaderboardRows(a);
    return shown.length === 2 ? shown : null;
  });
  check(
    !board[0].me && board[0].lines[0].startsWith("129 cycles") && board[0].rank === 1,
    `B ranks first on A's friends board (${JSON.stringify(board[0])})`,
  );
  check(
    board[1].me && board[1].name === "Ann E2E" && board[1].rank === 2,
    `A ranks second, as its own row (${JSON.stringify(board[1])})`,
  );
  await layoutScreenshots(a, artifacts, "leaderboard-friends");
} catch (e) {
  for (const [browser, name] of [
    [browserA, "a"],
    [browserB, "b"],
  ]) {
    const page = await appPage(browser).catch(() => null);
    await page?.screenshot({ path: join(artifacts, `community-failed-${name}.png`) });
  }
  throw e;
} finally {
  await browserA.disconnect();
  await browserB.disconnect();
}
