// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

const season = vi.hoisted(() => ({ halloween: false, christmas: false }));
vi.mock("./extras/useSeason", () => ({ seasonOfThisRun: () => season }));
vi.mock("./host/bridge", () => ({ invoke: vi.fn(() => Promise.resolve()) }));

import { ConnectScreen } from "./ConnectScreen";

afterEach(cleanup);

describe("ConnectScreen heading", () => {
  it.each([
    [false, false, "Connect your Switch"],
    [true, false, "Summon your Switch"],
    [false, true, "Connect your Switch"],
  ])("halloween %s, christmas %s: %s", (halloween, christmas, heading) => {
    Object.assign(season, { halloween, christmas });
    render(<ConnectScreen />);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe(heading);
  });
});
