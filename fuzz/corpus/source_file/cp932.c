/* 日本語のコメント：ﾃｽﾄ */
/* A program with rich debug information: globals of many types, a call chain with locals. */
#include "types.h"

unsigned int results[16];
char greeting[] = "Hello, V850";
signed char sc = -5;
unsigned char uc = 200;
short ss = -1234;
unsigned short us = 54321;
int counter;
long lg = -100000L;
unsigned long ul = 4000000000UL;
float ratio = 1.5f;
double precise = 2.25;
int matrix[2][3] = { { 1, 2, 3 }, { 4, 5, 6 } };
int *counter_ptr = &counter;
struct shape shapes[3] = {
	{ RED, { { 1, 2 }, { 3, 4 } }, 1, 3, "first", { 0x01020304 } },
	{ GREEN, { { -1, -2 }, { -3, -4 } }, 0, 15, "second", { -1 } },
	{ BLUE, { { 100, 200 }, { 300, 400 } }, 1, 0, "third", { 7 } },
};
static int file_static = 42;

static int area(const struct shape *s)
{
	int w = s->corner[1].x - s->corner[0].x;
	int h = s->corner[1].y - s->corner[0].y;
	int a = w * h;
	return a < 0 ? -a : a;
}

int walk(int depth)
{
	int local = depth * 10;
	if (depth > 0) {
		int inner = walk(depth - 1);
		local += inner;
	} else {
		counter++;
	}
	return local;
}

int main(void)
{
	int total = 0;
	for (int i = 0; i < 3; i++) {
		if (shapes[i].visible)
			total += scale(area(&shapes[i]), shapes[i].layer + 1);
	}
	results[0] = (unsigned int)total;
	results[1] = (unsigned int)walk(4);
	results[2] = (unsigned int)counter;
	results[3] = (unsigned int)(file_static + sc + uc + ss + us);
	results[4] = (unsigned int)matrix[1][2];
	results[5] = (unsigned int)shapes[0].tag.b[0];
	results[6] = (unsigned int)greeting[7];
	return 0;
}
