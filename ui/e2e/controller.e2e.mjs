// The controller screen in the real window against rig-sim, driven as a person would: a
// profile change, a typed target, holding "+", Fire with "+10" and Stop, a hold-time slider
// drag, and cleaning assist; rig-sim's log shows the frames each one sends.
// Usage: node e2e/controller.e2e.mjs <debugging port> <artifacts> <rig-sim log>
import { join } from "node:path";
import {
  appPage,
  attach,
  byRole,
  check,
  clickButton,
  connectRig,
  LIMIT,
  overlayGone,
  pause,
  receivedFrames,
  simLogLength,
  until,
} from "./window.mjs";

const [port, artifacts, simLog] = process.argv.slice(2);
const framesOf = (opcode, from) =>
  receivedFrames(simLog, from)
    .filter((f) => f[0] === opcode)
    .map((f) => f.map((h) => Number.parseInt(h, 16)));
const B9 = { profile: 3, heat: 10 };

const browser = await attach(port);
try {
  const page = await appPage(browser);
  await connectRig(page, "Trovik E2E");
  await overlayGone(page);

  // Profile 3: a control frame naming it.
  let from = simLogLength(simLog);
  await clickButton(page, "3");
  await until("a B9 for profile 3", async () =>
    framesOf("B9", from).some((f) => f[B9.profile] === 3),
  );
  check(true, "pressing profile 3 sends a control frame for profile 3");

  // A typed target goes out as a B3 temperature frame with that value (°F, big-endian).
  const target = await page.waitForSelector("#target-field", { timeout: LIMIT });
  from = simLogLength(simLog);
  await target.click({ clickCount: 3 });
  await target.type("455");
  await page.keyboard.press("Enter");
  const b3 = await until("the B3 target frame", async () => framesOf("B3", from)[0]);
  check((b3[3] << 8) + b3[4] === 455, `a typed 455 °F reaches the rig as a B3 (${b3})`);

  // Holding "+" for 2 s steps the target; at most one frame per 80 ms goes out.
  await pause(600);
  from = simLogLength(simLog);
  const plus = await byRole(page, "button", "Raise target");
  const box = await plus.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await pause(2000);
  await page.mouse.up();
  await pause(600);
  const held = framesOf("B3", from).length;
  check(held > 3 && held <= 2000 / 80 + 2, `holding "+" 2 s sent ${held} target frames`);

  // Fire: the heat flag; "+10" while the countdown is under 80 s; Stop clears the flag.
  from = simLogLength(simLog);
  await clickButton(page, "Fire");
  await until("the heat flag", async () => framesOf("B9", from).some((f) => f[B9.heat] === 0xaa));
  check(true, "Fire sends the heat flag");
  await byRole(page, "button", "+10");
  check(true, "+10 is offered while heating");
  await page.screenshot({ path: join(artifacts, "controller-heating.png") });
  from = simLogLength(simLog);
  await clickButton(page, "Stop");
  await until("the heat flag cleared", async () =>
    framesOf("B9", from).some((f) => f[B9.heat] === 0x00),
  );
  check(true, "Stop clears the heat flag");

  // A hold-time slider drag: one B7, 400 ms after the last move.
  await pause(800);
  const slider = await byRole(page, "slider", "Hold time");
  const s = await slider.boundingBox();
  from = simLogLength(simLog);
  await page.mouse.move(s.x + 4, s.y + s.height / 2);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(s.x + (s.width * i) / 10, s.y + 4);
  await page.mouse.up();
  await pause(200);
  check(framesOf("B7", from).length === 0, "no B7 within 400 ms of the last move");
  await pause(800);
  check(framesOf("B7", from).length === 1, "one B7 after the slider came to rest");
  await page.screenshot({ path: join(artifacts, "controller-idle.png") });

  // Cleaning assist from the Settings sheet: the rig gets the start frame, then Cancel.
  await clickButton(page, "Settings");
  await byRole(page, "button", "Close settings");
  await pause(500); // the bottom sheet slides up for 0.24 s
  from = simLogLength(simLog);
  await clickButton(page, "Open");
  await byRole(page, "dialog", "Cleaning assist");
  await clickButton(page, "Start");
  await until("the C6 start", async () => framesOf("C6", from).some((f) => f[2] === 0xaa));
  check(true, "cleaning assist starts the rig's cleaning");
  await page.screenshot({ path: join(artifacts, "cleaning-dialog.png") });
  await clickButton(page, "Cancel");
  await until("the C6 stop", async () => framesOf("C6", from).some((f) => f[2] === 0x00));
  check(true, "Cancel stops it");
} finally {
  await browser.disconnect();
}
