// /functions/v1/<name>: hands the request to the same web-standard handler the hosted
// runtime serves, with the path the hosted function sees (/<name>/...).
import type { IncomingMessage, ServerResponse } from "node:http";
import { boundedBody, sendJson } from "./http_util.ts";

export type WebHandler = (req: Request) => Response | Promise<Response>;

export class FunctionsService {
  constructor(private readonly handlers: Record<string, WebHandler>) {}

  async handle(req: IncomingMessage, res: ServerResponse, path: string): Promise<void> {
    const name = path.split("/")[1] ?? "";
    const handler = Object.hasOwn(this.handlers, name) ? this.handlers[name] : undefined;
    if (!handler)
      return sendJson(res, 404, { code: "NOT_FOUND", message: "Requested function was not found" });
    const method = req.method ?? "GET";
    const headers = new Headers();
    for (const [k, v] of Object.entries(req.headers)) {
      if (v !== undefined) headers.set(k, Array.isArray(v) ? v.join(", ") : v);
    }
    // The caller's address as a gateway forwards it; whatever the caller sent is replaced.
    headers.set("x-forwarded-for", req.socket.remoteAddress ?? "unknown");
    const hasBody = method !== "GET" && method !== "HEAD";
    const request = new Request(
      `http://${req.headers.host ?? "127.0.0.1"}${path}${new URL(req.url ?? "/", "http://x").search}`,
      {
        method,
        headers,
        body: hasBody ? boundedBody(req) : undefined,
        duplex: "half",
      } as RequestInit,
    );
    const response = await handler(request);
    const out: Record<string, string> = {};
    response.headers.forEach((v, k) => (out[k] = v));
    const body = Buffer.from(await response.arrayBuffer());
    out["content-length"] = String(body.length);
    res.writeHead(response.status, out);
    res.end(body);
  }
}
