// Checks GraphQL snippets with the reference implementation (graphql-js). Arguments: one file per
// snippet. Files holding only type definitions are put together into one schema; every other
// file must be an operation document that validates against that schema, and the JSON after a
// "# Variables:" comment must be accepted as that operation's variables. Prints the path of each
// failing file, followed by indented detail lines; prints nothing when all pass.
"use strict";

const fs = require("fs");
// Debian's node-graphql package installs into /usr/share/nodejs, which Debian's own Node.js
// searches and other builds of Node.js do not.
function loadGraphql() {
  try {
    return require("graphql");
  } catch {
    return require("/usr/share/nodejs/graphql");
  }
}
const graphql = loadGraphql();

function isTypeSystem(definition) {
  return (
    graphql.isTypeSystemDefinitionNode(definition) ||
    graphql.isTypeSystemExtensionNode(definition)
  );
}

// The JSON text of a "# Variables:" comment, which may continue on the comment lines below it.
function variablesOf(text) {
  const lines = text.split("\n");
  const start = lines.findIndex((line) => line.startsWith("# Variables:"));
  if (start < 0) return null;
  const json = [lines[start].slice("# Variables:".length)];
  for (let i = start + 1; i < lines.length && lines[i].startsWith("#"); ++i)
    json.push(lines[i].slice(1));
  return json.join("\n");
}

const documents = [];
const schemaParts = [];
let failed = false;
function fail(path, details) {
  failed = true;
  console.log(path);
  for (const detail of details) console.log("   " + String(detail).replace(/\n/g, " "));
}

for (const path of process.argv.slice(2)) {
  const text = fs.readFileSync(path, "utf8");
  let document;
  try {
    document = graphql.parse(text);
  } catch (error) {
    fail(path, [error.message]);
    continue;
  }
  if (document.definitions.every(isTypeSystem)) schemaParts.push(text);
  else documents.push({ path, text, document });
}

let schema;
try {
  schema = graphql.buildSchema(schemaParts.join("\n"));
  const errors = graphql.validateSchema(schema);
  if (errors.length) throw new Error(errors.map((e) => e.message).join("; "));
} catch (error) {
  console.log("schema: " + error.message);
  process.exit(1);
}

for (const { path, text, document } of documents) {
  const errors = graphql.validate(schema, document).map((e) => e.message);
  const variables = variablesOf(text);
  if (!errors.length && variables !== null) {
    const operations = document.definitions.filter(
      (d) => d.kind === graphql.Kind.OPERATION_DEFINITION
    );
    try {
      const inputs = JSON.parse(variables);
      const coerced = graphql.getVariableValues(
        schema,
        operations[0].variableDefinitions || [],
        inputs
      );
      for (const error of coerced.errors || []) errors.push("variables: " + error.message);
    } catch (error) {
      errors.push("variables are not JSON: " + error.message);
    }
  }
  if (errors.length) fail(path, errors);
}
if (failed) process.exitCode = 1;
