// 表示テスト
static int calls;

int scale(int v, int by)
{
	int result = v;	/* ｶﾅ */
	return result;
}
