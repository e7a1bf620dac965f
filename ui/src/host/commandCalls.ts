// How the page treats the answers of commands it does not wait on: a failure of the bridge
// is logged, never thrown into a click handler.
export const reportFailure = (e: Error) => console.error(e.message);

// A command whose answer the page does not need.
export const send = (p: Promise<unknown>) => void p.catch(reportFailure);

// A command whose answer says whether it worked; a bridge failure counts as not.
export const ask = (p: Promise<boolean>) =>
  p.catch((e: Error) => {
    reportFailure(e);
    return false;
  });
