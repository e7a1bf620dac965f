// Settings → "Save diagnostics…" in the real window: the system's save dialog is answered with
// Enter (the name it offers, in the user's home folder) through xdotool, the page shows where
// the file went, and the file is read back: it must hold none of the secrets the program
// keeps (the preferences' local token, the secret store's session tokens, recovery code and
// broker password, and any others the test names) and still say what a helper needs. The log
// file in the user's state folder is checked the same way.
import { execFile } from "node:child_process";
import { copyFileSync, existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { byRole, check, clickButton, LIMIT, pause, press, until } from "./window.mjs";

const run = promisify(execFile);

// Every secret the program keeps in the user's folders: the local token from the
// preferences, each stored secret, and the tokens inside the stored session.
export function storedSecrets(configFolder) {
  const secrets = [];
  const prefs = JSON.parse(readFileSync(join(configFolder, "preferences.json"), "utf8"));
  if (prefs.local_api_token) secrets.push(prefs.local_api_token);
  const file = join(configFolder, "secrets.json");
  if (!existsSync(file)) return secrets;
  for (const [key, value] of Object.entries(JSON.parse(readFileSync(file, "utf8")))) {
    secrets.push(value);
    if (key === "recovery-code") secrets.push(value.replaceAll("-", ""));
    if (key === "backend-session") {
      const session = JSON.parse(value);
      for (const [member, text] of Object.entries(session))
        if (member.includes("token") && typeof text === "string") secrets.push(text);
    }
  }
  return secrets;
}

function checkClean(what, text, secrets) {
  const found = secrets.filter((s) => s.length >= 6 && text.includes(s));
  check(found.length === 0, `${what} holds none of the ${secrets.length} secrets`);
}

// Presses Enter in the save dialog once it is up (its title is "Save diagnostics").
async function acceptSaveDialog(display) {
  const env = { ...process.env, DISPLAY: `:${display}` };
  const { stdout } = await run("xdotool", ["search", "--sync", "--name", "^Save diagnostics"], {
    env,
    timeout: LIMIT,
  });
  const dialog = stdout.trim().split("\n")[0];
  await pause(500); // the dialog lists the folder first
  await run("xdotool", ["windowfocus", "--sync", dialog], { env, timeout: LIMIT });
  await run("xdotool", ["key", "Return"], { env, timeout: LIMIT });
}

// `secrets`: values known to the test besides the stored ones (a remote key, say).
export async function diagnosticsSteps(
  page,
  { artifacts, display, configFolder, stateFolder, secrets },
) {
  const all = [...storedSecrets(configFolder), ...secrets];
  check(all.length >= 6, `the program keeps every secret now (${all.length} values)`);

  await clickButton(page, "Settings");
  await byRole(page, "button", "Close settings");
  await pause(500); // a bottom sheet slides up for 0.24 s
  const save = await byRole(page, "button", "Save diagnostics…");
  await byRole(page, "button", "Open the log folder");
  await save.evaluate((e) => e.scrollIntoView({ block: "center" }));
  await pause(300);
  await (
    await byRole(page, "region", "This app")
  ).screenshot({
    path: join(artifacts, "settings-diagnostics-rows.png"),
  });
  await press(save);
  await acceptSaveDialog(display);
  const shown = await until("the saved path in Settings", () =>
    page.evaluate(() => {
      const text = [...document.querySelectorAll('[role="status"]')]
        .map((e) => e.textContent)
        .find((t) => t.startsWith("Saved to "));
      return text ?? null;
    }),
  );
  const path = shown.slice("Saved to ".length);
  check(existsSync(path), `Settings shows where the file went (${path})`);
  await (
    await byRole(page, "region", "This app")
  ).screenshot({
    path: join(artifacts, "settings-diagnostics-saved.png"),
  });

  // Kept beside the screenshots, to read what a user would send.
  copyFileSync(path, join(artifacts, "diagnostics-e2e.json"));
  const text = readFileSync(path, "utf8");
  checkClean("the diagnostics file", text, all);
  const report = JSON.parse(text);
  check(report.program?.version === "1.4.2", "the file names the program's version");
  check(typeof report.platform?.qt === "string", `the file names Qt ${report.platform?.qt}`);
  check(report.rig?.connected === true && report.rig.firmwareDate > 0, "the rig and its firmware");
  check(report.history.length > 0 && report.log.length > 0, "history and log lines are there");

  const log = readFileSync(join(stateFolder, "trovik.log"), "utf8");
  check(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z /m.test(log), "the log file stamps each line");
  checkClean("the log file", log, all);
  await page.keyboard.press("Escape");
  return path;
}
