// The time and the waits the rig API runs on: the real clock when served, a fake one in tests.
export interface Clock {
  now(): Date;
  sleep(ms: number): Promise<void>;
}
