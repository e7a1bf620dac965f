// The window around the screens, driven as a person would by role and accessible name:
// the header's chip, the Settings and Lights sheets against rig-sim (the frames it receives
// are checked), a dialog over a sheet, the connect error toast, every layout mode, and the
// hidden navigation bar surviving a restart.
// Usage: node e2e/shell.e2e.mjs <debugging port> <artifacts> <rig-sim log> first|restarted
import { join } from "node:path";
import {
  appPage,
  attach,
  byRole,
  check,
  clickButton,
  connectReady,
  hasText,
  coveredWhenFocused,
  layoutScreenshots,
  LIMIT,
  pause,
  receivedFrames,
  simLogLength,
  until,
} from "./window.mjs";

const [port, artifacts, simLog, phase] = process.argv.slice(2);
const shot = (page, name) => page.screenshot({ path: join(artifacts, `${name}.png`) });
const gone = (page, role, name) =>
  page.waitForSelector(`::-p-aria([name="${name}"][role="${role}"])`, {
    hidden: true,
    timeout: LIMIT,
  });

// B9 control frames received after log line `from`, as byte arrays.
const B9 = { lightMode: 6, autoOff: 8, haptics: 11, brightness: 13 };
const controlFrames = (from) =>
  receivedFrames(simLog, from)
    .filter((f) => f[0] === "B9")
    .map((f) => f.map((h) => Number.parseInt(h, 16)));
const lastControl = (what, from, test) => until(what, async () => controlFrames(from).find(test));

async function settingsSheet(page) {
  await clickButton(page, "Settings");
  await byRole(page, "button", "Close settings");
  await pause(500); // a bottom sheet slides up for 0.24 s

  const haptics = await byRole(page, "switch", "Haptics");
  const wasOn = (await haptics.evaluate((el) => el.getAttribute("aria-checked"))) === "true";
  let from = simLogLength(simLog);
  await haptics.click();
  const hapticFrame = await lastControl("a B9 with the haptic flag", from, (f) => true);
  check(
    hapticFrame[B9.haptics] === (wasOn ? 0x00 : 0xaa),
    `"Haptics" sends B9 with the haptic byte ${hapticFrame[B9.haptics].toString(16)}`,
  );

  // Dragging the auto-off slider sends nothing until it is released, then one B9.
  const slider = await byRole(page, "slider", "Auto off in minutes");
  const box = await slider.boundingBox();
  await pause(600);
  from = simLogLength(simLog);
  await page.mouse.move(box.x + 4, box.y + box.height / 2);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(box.x + (box.width * i) / 20, box.y + 5);
  await pause(500);
  check(controlFrames(from).length === 0, "no B9 while the auto-off slider is dragged");
  await page.mouse.up();
  const shown = await slider.evaluate((el) => Number(el.value));
  const offFrame = await lastControl("the auto-off B9", from, () => true);
  await pause(500);
  check(
    controlFrames(from).length === 1 && offFrame[B9.autoOff] === shown,
    `one B9 with ${shown} minutes on release`,
  );

  // A device name reaches the rig as its two name frames.
  const name = await byRole(page, "textbox", "Device name");
  await name.click({ clickCount: 3 });
  await name.type("Shell E2E");
  from = simLogLength(simLog);
  await clickButton(page, "Save");
  // "Shell E2E" in ASCII, as the first name frame carries it.
  const typed = "53 68 65 6C 6C 20 45 32 45";
  await until("the D1 name frame", async () =>
    receivedFrames(simLog, from).some((f) => f[0] === "D1" && f.join(" ").includes(typed)),
  );
  await hasText(page, "Saved");
  check(true, "saving the device name sends its frames");
  await shot(page, "settings-sheet");

  // The notifications: the background-only choice comes with the first one turned on; the
  // rows in every layout mode.
  const background = "Only while the app is in the background";
  await (await byRole(page, "switch", "Notify when ready")).click();
  const onlyBackground = await byRole(page, "switch", background);
  check(true, `"${background}" is offered once a notification is on`);
  await layoutScreenshots(page, artifacts, "settings-notifications", () =>
    onlyBackground.evaluate((e) => e.scrollIntoView({ block: "center" })),
  );
  await (await byRole(page, "switch", "Notify when ready")).click();
  await gone(page, "switch", background);

  // A dialog over the sheet: Escape closes the dialog only, then the sheet.
  await clickButton(page, "Auto connect info");
  await byRole(page, "dialog", "Auto connect (experimental)");
  await page.keyboard.press("Escape");
  await gone(page, "dialog", "Auto connect (experimental)");
  await byRole(page, "button", "Close settings");
  check(true, "Escape with a dialog over a sheet closes only the dialog");
  await page.keyboard.press("Escape");
  await gone(page, "button", "Close settings");
  check(true, "a second Escape closes the sheet");
}

async function lightsSheet(page) {
  await clickButton(page, "Light settings");
  await byRole(page, "button", "Close lights");
  await pause(500);
  let from = simLogLength(simLog);
  await clickButton(page, "Blue");
  await lastControl("the light-mode B9", from, (f) => f[B9.lightMode] === 3);
  check(true, "the Blue swatch sends B9 with light mode 3");

  const percent = await byRole(page, "textbox", "LED brightness percent");
  from = simLogLength(simLog);
  await percent.click({ clickCount: 3 });
  await percent.type("40");
  await page.keyboard.press("Enter");
  await lastControl("the brightness B9", from, (f) => f[B9.brightness] === 40);
  check(true, "a committed brightness of 40 % reaches the rig");
  await shot(page, "lights-sheet");

  from = simLogLength(simLog);
  await (await byRole(page, "switch", "Advanced stealth")).click();
  await lastControl("the stealth B9", from, (f) => f[B9.brightness] === 0);
  check(true, "Advanced Stealth on sends brightness 0");
  await (await byRole(page, "switch", "Advanced stealth")).click();
  await page.keyboard.press("Escape");
}

// Every layout mode: a screenshot, no sideways scrolling, nothing under the navigation bar,
// the header kept on top, and every control clear of the bars once focused.
async function layoutModes(page) {
  const sizes = [
    [460, 900],
    [1280, 800],
    [900, 480],
    [520, 500],
    [420, 520],
    [360, 640],
  ];
  for (const [width, height] of sizes) {
    await page.setViewport({ width, height });
    await pause(300);
    const fit = await page.evaluate(() => {
      window.scrollTo(0, document.body.scrollHeight);
      const nav = document.querySelector('nav[aria-label="Main navigation"]');
      const navTop = nav.getBoundingClientRect().top;
      const hidden = [...document.querySelectorAll("main button, main input, main a")]
        .filter((el) => el.getClientRects().length > 0)
        .filter((el) => el.getBoundingClientRect().bottom > navTop + 0.5)
        .map((el) => el.getAttribute("aria-label") || el.textContent);
      const sideways = document.scrollingElement.scrollWidth > window.innerWidth;
      window.scrollTo(0, 0);
      return { hidden, sideways };
    });
    check(!fit.sideways, `${width}×${height}: the page does not scroll sideways`);
    check(fit.hidden.length === 0, `${width}×${height}: no control behind the bar (${fit.hidden})`);
    const header = await page.evaluate(() => {
      window.scrollTo(0, document.body.scrollHeight);
      const scrolled = window.scrollY > 0;
      const top = document.querySelector("header").getBoundingClientRect().top;
      window.scrollTo(0, 0);
      return { scrolled, top };
    });
    check(!header.scrolled || header.top === 0, `${width}×${height}: the header stays on top`);
    const covered = await coveredWhenFocused(page);
    check(covered.length === 0, `${width}×${height}: no focused control is covered (${covered})`);
    await shot(page, `shell-${width}x${height}`);
  }
  await page.setViewport(null);
}

// A second connect error within 7 s replaces the first and restarts its 7 s.
async function errorToast(page) {
  const failOnce = async () => {
    await clickButton(page, "Switch Go");
    await hasText(page, "Available devices");
    await page.keyboard.press("Escape");
    await hasText(page, "Failed to connect. Make sure the device is on and nearby.");
  };
  await failOnce();
  await pause(4000);
  await failOnce();
  await pause(4500);
  const toasts = await page.evaluate(
    () =>
      document.body.innerText.split("Failed to connect. Make sure the device is on and nearby.")
        .length - 1,
  );
  check(toasts === 1, "8.5 s after the first error its replacement still shows, once");
  await page.waitForFunction(() => !document.body.innerText.includes("Failed to connect."), {
    timeout: 6000,
  });
  check(true, "the replacement clears 7 s after it was set");
}

const browser = await attach(port);
try {
  const page = await appPage(browser);
  if (phase === "first") {
    await connectReady(page, "Trovik E2E");
    // The model name shows on windows wider than 500 px.
    await page.setViewport({ width: 1280, height: 800 });
    const header = await page.$eval("header", (el) => el.innerText);
    check(header.includes("Switch 2") && /\d+%/.test(header), "the chip shows model and battery");
    await page.setViewport(null);
    await settingsSheet(page);
    await lightsSheet(page);
    await layoutModes(page);
    await shot(page, "shell-connected");
    await clickButton(page, "Disconnect");
    await hasText(page, "Connect your Switch");
    await errorToast(page);
    await clickButton(page, "Hide the navigation bar");
    await byRole(page, "button", "Show the navigation bar");
    check(true, "the navigation bar hides");
  } else {
    await byRole(page, "button", "Show the navigation bar");
    check(true, "the navigation bar is still hidden after a restart");
    await shot(page, "shell-nav-hidden");
    await clickButton(page, "Show the navigation bar");
    await byRole(page, "button", "Hide the navigation bar");
    // The page loaded nothing from outside the program.
    const outside = await page.evaluate(() =>
      performance
        .getEntriesByType("resource")
        .map((e) => e.name)
        .filter((u) => !u.startsWith("trovik://")),
    );
    check(outside.length === 0, `nothing loaded from the network (${outside})`);
  }
} finally {
  await browser.disconnect();
}
