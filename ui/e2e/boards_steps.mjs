// Steps on the Leaderboard tab and the profile names, as a person takes them in the real
// window; shared by the end-to-end scripts that use the boards and the names.
import { byRole, check, clickButton, LIMIT, press, until } from "./window.mjs";

const SCOPE_TABS = { global: "Global", friends: "Friends" };
const WINDOW_TABS = { lifetime: "All time", monthly: "This month", weekly: "This week" };

// Whether the Social view is open (its "Back to controller" button is there).
const inSocial = async (page) =>
  (await page.$('::-p-aria([name="Back to controller"][role="button"])')) !== null;

// Opens Social (when it is not open), its Leaderboard tab, and the board of `scope` and
// `window` (each left as chosen when not given); waits until the board has loaded.
export async function openLeaderboard(page, { scope, window } = {}) {
  if (!(await inSocial(page))) await clickButton(page, "Social");
  await press(await byRole(page, "tab", "Leaderboard"));
  if (scope) await chooseTab(page, "Leaderboard scope", SCOPE_TABS[scope]);
  if (window) await chooseTab(page, "Time range", WINDOW_TABS[window]);
  await boardLoaded(page);
}

async function chooseTab(page, list, label) {
  const tabs = await byRole(page, "tablist", list);
  const tab = await tabs.waitForSelector(`::-p-aria([name="${label}"][role="tab"])`, {
    timeout: LIMIT,
  });
  await press(tab);
  await until(`the tab ${label} chosen`, () =>
    tab.evaluate((t) => t.getAttribute("aria-selected") === "true"),
  );
}

// Waits until no board is loading.
export async function boardLoaded(page) {
  await page.waitForFunction(
    () => !document.querySelector('[role="progressbar"][aria-label="Loading the board…"]'),
    { timeout: LIMIT },
  );
}

// The rows of the board shown: [{rank, name, me, rigs, lines, freshness, toggle}], lines as
// their texts ("128 cycles 2h 1m", or "Switch 2 30 cycles 50m" per rig when expanded).
export async function leaderboardRows(page) {
  return page.$$eval('ol[aria-label="Leaderboard"] > li', (items) =>
    items.map((li) => {
      const text = (field) => li.querySelector(`[data-field="${field}"]`)?.textContent ?? null;
      return {
        rank: Number(text("rank")),
        name: text("name"),
        me: li.dataset.me === "true",
        rigs: text("rigs"),
        lines: [...li.querySelectorAll('[data-field="line"]')].map((l) =>
          [...l.children].map((c) => c.textContent).join(" "),
        ),
        freshness: li.querySelector('[role="img"]')?.getAttribute("aria-label") ?? null,
        toggle: li.querySelector("button")?.textContent ?? null,
      };
    }),
  );
}

// The text in the board's place when it has no rows (loading, empty or nothing).
export const boardPlaceholderText = (page) =>
  page.$$eval('[role="tabpanel"] [role="tabpanel"] p', (ps) => ps.map((p) => p.textContent));

// The user's own row of the board shown, once it is there.
export const myRow = (page) =>
  until("my row on the board", async () => (await leaderboardRows(page)).find((r) => r.me));

// The profile name row's field.
export const profileNameField = (page) => byRole(page, "textbox", "Profile name:");

// The active profile's number, from the pressed profile button.
export const activeProfile = (page) =>
  page.$eval('[role="group"][aria-label="Profile"] button[aria-pressed="true"]', (b) =>
    Number(b.textContent),
  );

// Each profile button's tooltip (null without one), profiles 1–5.
export const profileTooltips = (page) =>
  page.$$eval('[role="group"][aria-label="Profile"] button', (buttons) =>
    buttons.map((b) => b.getAttribute("title")),
  );

// Names the active profile `name` in the profile name row (once names are ready), presses
// Enter and waits for the "Saved" mark. Answers the profile number named.
export async function saveProfileName(page, name) {
  const field = await profileNameField(page);
  await until("the profile name field usable", () => field.evaluate((f) => !f.disabled));
  const slot = await activeProfile(page);
  await press(field);
  await field.evaluate((f) => f.select());
  await page.keyboard.press("Backspace");
  await field.type(name);
  await page.keyboard.press("Enter");
  await byRole(page, "img", "Saved");
  check(
    (await field.evaluate((f) => f.value)) === name,
    `the field shows the saved name "${name}"`,
  );
  return slot;
}
