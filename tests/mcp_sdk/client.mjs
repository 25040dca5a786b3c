// Drives `brivok-cli mcp` with the official MCP TypeScript SDK client over stdio: initialize,
// list the tools, draw a line with `execute`, render and decode the PNG.
// Usage: node client.mjs BRIVOK_CLI
import assert from "node:assert/strict";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [cli] = process.argv.slice(2);
const transport = new StdioClientTransport({ command: cli, args: ["mcp"], stderr: "inherit" });
const client = new Client({ name: "brivok-sdk-test", version: "1.0.0" });
await client.connect(transport);

assert.deepEqual(client.getServerVersion(), { name: "brivok", title: "Brivok", version: "0.5.0" });
assert.ok(client.getInstructions().endsWith(" Backend: headless Brivok session."));

const { tools } = await client.listTools();
assert.equal(tools.length, 11);
assert.deepEqual(tools.map((t) => t.name), [
  "command_line", "script", "execute", "list_commands", "inspect_drawing", "query_entities",
  "render", "new_drawing", "open", "save", "cancel",
]);

const line = await client.callTool({
  name: "execute",
  arguments: { command: "line", params: { points: [[0, 0], [10, 0]] } },
});
assert.notEqual(line.isError, true, JSON.stringify(line));
assert.equal(line.content[0].type, "text");
const handles = JSON.parse(line.content[0].text).handles;
assert.equal(handles.length, 1);

// Typed input, one entry per call, as at the command line.
let typed;
for (const text of ["line", "0,5", "10,5", ""]) {
  typed = await client.callTool({ name: "command_line", arguments: { text } });
  assert.notEqual(typed.isError, true, JSON.stringify(typed));
  assert.equal(JSON.parse(typed.content[0].text).error, undefined, typed.content[0].text);
}
assert.equal(JSON.parse(typed.content[0].text).running, null);

const query = await client.callTool({ name: "query_entities", arguments: {} });
assert.equal(JSON.parse(query.content[0].text).count, 2);

const render = await client.callTool({ name: "render", arguments: { width: 320, height: 200 } });
assert.notEqual(render.isError, true, JSON.stringify(render));
assert.equal(render.content.length, 1);
assert.equal(render.content[0].type, "image");
assert.equal(render.content[0].mimeType, "image/png");
const png = Buffer.from(render.content[0].data, "base64");
assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
assert.equal(png.readUInt32BE(16), 320);
assert.equal(png.readUInt32BE(20), 200);

// A refused call surfaces as a JSON-RPC error.
await assert.rejects(client.callTool({ name: "nope", arguments: {} }), /unknown tool `nope`/);

await client.close();
console.log("MCP SDK client: ok");
