// Settings sync steps of the two-program end-to-end test: one program keeps its app
// settings on the account and turns Advanced Stealth on; the other, signed in to the same
// account, has it on after its next download.
import { byRole, check, clickButton, hasText, layoutScreenshots, press, until } from "./window.mjs";

const SYNC_SWITCH = "Save app specific settings to cloud (eg. Advanced Stealth)";

const checked = (handle) => handle.evaluate((e) => e.getAttribute("aria-checked") === "true");

// The account's settings row as the backend's owner sees it (null without one).
async function settingsRow(backendUrl, serviceKey) {
  const response = await fetch(`${backendUrl}/rest/v1/app_settings?select=advanced_stealth`, {
    headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}` },
  });
  const rows = await response.json();
  return rows[0] ?? null;
}

async function stealthSwitch(page) {
  await clickButton(page, "Light settings");
  await byRole(page, "button", "Close lights");
  return byRole(page, "switch", "Advanced stealth");
}

// In the signed-in Social view: turns settings sync on under Profile → Account (the row is
// made at once) and shows the "Rigs & Sync" tab in every layout mode.
export async function turnOnSettingsSync(page, artifacts, backendUrl, serviceKey) {
  await press(await byRole(page, "tab", "Profile"));
  await press(await byRole(page, "tab", "Account"));
  const sync = await byRole(page, "switch", SYNC_SWITCH);
  await press(sync);
  await until("settings sync on", () => checked(sync));
  await until("the account's settings row", () => settingsRow(backendUrl, serviceKey));
  check(true, "turning settings sync on puts the app settings on the account");
  await press(await byRole(page, "tab", "Rigs & Sync"));
  await hasText(page, "follow this account to every computer signed in to it");
  await layoutScreenshots(page, artifacts, "social-rigs-sync");
}

// From the controller: Advanced Stealth on in the Lights sheet; the account has it 1.5 s later.
export async function turnOnStealth(page, backendUrl, serviceKey) {
  const stealth = await stealthSwitch(page);
  await press(stealth);
  await until("Advanced Stealth on", () => checked(stealth));
  await page.keyboard.press("Escape");
  await until(
    "advanced_stealth on the account",
    async () => (await settingsRow(backendUrl, serviceKey))?.advanced_stealth === true,
  );
  check(true, "Advanced Stealth turned on here reaches the account");
}

// From the controller, after leaving the Social view (which downloads the settings).
export async function stealthCameDown(page, artifacts) {
  const stealth = await stealthSwitch(page);
  await until("Advanced Stealth on in the other program", () => checked(stealth));
  check(true, "Advanced Stealth is on in the other program after its download");
  await page.screenshot({ path: `${artifacts}/settings-sync-stealth-b.png` });
  await page.keyboard.press("Escape");
}
