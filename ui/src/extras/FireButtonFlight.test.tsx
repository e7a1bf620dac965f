// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AlertsState } from "../alerts/alertsState";
import { NO_ALERTS } from "../alerts/alertsState";

const host = vi.hoisted(() => ({
  push: null as ((s: AlertsState) => void) | null,
  answer: null as ((s: AlertsState) => void) | null,
}));
vi.mock("../host/bridge", () => ({
  listen: (_: string, fn: (s: AlertsState) => void) => {
    host.push = fn;
    return () => (host.push = null);
  },
  invoke: () => new Promise((resolve) => (host.answer = resolve)),
}));
vi.mock("./useSeason", () => ({
  seasonOfThisRun: () => ({ halloween: false, christmas: true }),
}));

import { FireButtonFlight } from "./FireButtonFlight";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const gifts = () => document.querySelectorAll('[data-flight="gift"]');
const state = (sessionsDone: number): AlertsState => ({ ...NO_ALERTS, sessionsDone });

describe("FireButtonFlight", () => {
  it("takes the stored count as its start and flies a gift for each session that ends", async () => {
    render(<FireButtonFlight />);
    await act(async () => host.answer?.(state(12)));
    expect(gifts()).toHaveLength(0);
    act(() => host.push?.(state(12))); // other alerts changes keep the count
    expect(gifts()).toHaveLength(0);
    act(() => host.push?.(state(13)));
    expect(gifts()).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1_600));
    expect(gifts()).toHaveLength(0);
  });

  it("flies nothing for the count first heard from an event", async () => {
    render(<FireButtonFlight />);
    act(() => host.push?.(state(5)));
    await act(async () => host.answer?.(state(4))); // older than the event: ignored
    expect(gifts()).toHaveLength(0);
    act(() => host.push?.(state(6)));
    expect(gifts()).toHaveLength(1);
  });
});
